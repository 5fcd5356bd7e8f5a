/*
 * Runs the narrow and wide buffer printf calls and compares both the text and the returned count
 * with what is expected. Most checks go through a helper that fills a buffer with guard
 * characters, formats into the stated size, looks for writes beyond it and hands the text back as
 * a string. Expected texts are either written out in tables or produced by std::snprintf where the
 * two must agree. Null pointers, size 0 and the argument-list forms are mostly tested by direct
 * calls on small local buffers. The floating-point rounding mode is the one piece of outside state
 * that a test changes, and that test puts it back.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kelto/independent/core/kelto_printf.h"

namespace
{
const char cGUARD = '#';
// Sizes under test must stay below this length. The guard check covers the elements from the size
// up to 255, so a size of 256 would leave nothing to check and a larger one would overrun the
// array.
const u32 uBFR = 256;

// Formats into a guarded buffer of the stated size and checks that nothing
// past the size was touched. The text is read up to the terminator or the size.
template <typename... ARGS>
std::string Fmt(u32 uSize, bool bTerminate, int* piResult, const char* szFormat, ARGS... xArgs)
{
    char acBfr[uBFR];
    // Filling the whole array first makes any stray write visible, a terminator included, unless
    // it happens to write the guard character itself.
    std::memset(acBfr, cGUARD, sizeof(acBfr));
    const int iResult = Kelto_PrintfToBfr(acBfr, szFormat, uSize, bTerminate, xArgs...);
    for (u32 i = uSize; i < uBFR; ++i)
        EXPECT_EQ(acBfr[i], cGUARD) << "written past the size at " << i << " for " << szFormat;
    if (piResult)
        *piResult = iResult;
    // strnlen keeps the read inside the size when no terminator was asked for. In that mode a
    // short text may be followed by guard characters, which then count as part of the returned
    // string.
    return std::string(acBfr, strnlen(acBfr, uSize));
}

// Shorthand for texts that fit: it passes size 255, which leaves one guard element, and also
// requires the result to equal the text length. The type of the first argument, a number or a
// format pointer, selects between the two overloads.
template <typename... ARGS>
std::string Fmt(const char* szFormat, ARGS... xArgs)
{
    int iResult = 0;
    std::string xText = Fmt(uBFR - 1, true, &iResult, szFormat, xArgs...);
    EXPECT_EQ(static_cast<std::size_t>(iResult), xText.size()) << szFormat;
    return xText;
}

// Wide counterpart of the guarded helper. Here uSize counts char16_t elements, not bytes.
template <typename... ARGS>
std::u16string WFmt(u32 uSize, bool bTerminate, int* piResult, const char16_t* wszFormat, ARGS... xArgs)
{
    char16_t axBfr[uBFR];
    for (char16_t& c : axBfr)
        c = u'#';
    const int iResult = Kelto_PrintfToBfr_Wide(axBfr, wszFormat, uSize, bTerminate, xArgs...);
    for (u32 i = uSize; i < uBFR; ++i)
        EXPECT_EQ(axBfr[i], u'#') << "written past the size at " << i;
    if (piResult)
        *piResult = iResult;
    u32 uLength = 0;
    // Stops at the terminator or at the size, whichever comes first. The size test must stand
    // first so that the element at uSize is not read.
    while (uLength < uSize && axBfr[uLength])
        ++uLength;
    return std::u16string(axBfr, uLength);
}

template <typename... ARGS>
std::u16string WFmt(const char16_t* wszFormat, ARGS... xArgs)
{
    int iResult = 0;
    std::u16string xText = WFmt(uBFR - 1, true, &iResult, wszFormat, xArgs...);
    EXPECT_EQ(static_cast<std::size_t>(iResult), xText.size());
    return xText;
}

// Turns a variable argument call into a va_list so that the list form of the engine can be tested.
// It asks for a terminator each time, so the text holds at most uSize - 1 characters.
int VaListPrintf(char* pcBfr, u32 uSize, const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    const int iResult = Kelto_PrintfToBfr_VaList(pcBfr, szFormat, xArgs, uSize, true);
    va_end(xArgs);
    return iResult;
}

int WideVaListPrintf(char16_t* pxBfr, u32 uSize, const char16_t* wszFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, wszFormat);
    const int iResult = Kelto_PrintfToBfr_Wide_VaList(pxBfr, wszFormat, xArgs, uSize, true);
    va_end(xArgs);
    return iResult;
}

struct Case
{
    const char* szWhat;
    // Filled while the table is being built, so every conversion in a table has run before its
    // loop compares the first row. A failure inside the helper therefore shows up ahead of the row
    // comparisons.
    std::string xGot;
    const char* szExpected;
};

struct WideCase
{
    const char* szWhat;
    std::u16string xGot;
    std::u16string xExpected;
};
} // namespace

TEST(KeltoPrintf, NumericConversions)
{
    // Some rows rest on arithmetic. 70000 under %hd keeps the low 16 bits: 70000 - 65536 = 4464.
    // 2.5 under "%5.f" and 1500.0 under "%.e" are exact ties and go to the even digit, giving 2
    // and 2e+03. A star precision of -1 counts as none, so 0.5 gets the default six decimals.
    const Case aCases[] = {
        {"d", Fmt("%d", 42), "42"},
        {"i negative", Fmt("%i", -7), "-7"},
        {"int min", Fmt("%d", INT_MIN), "-2147483648"},
        {"width", Fmt("%5d|", 42), "   42|"},
        {"left", Fmt("%-5d|", 42), "42   |"},
        {"zero fill", Fmt("%05d", 42), "00042"},
        {"plus", Fmt("%+d", 42), "+42"},
        {"blank", Fmt("% d", 42), " 42"},
        {"precision on int", Fmt("%.4d", 42), "0042"},
        {"u", Fmt("%u", 4294967295u), "4294967295"},
        {"o", Fmt("%o", 8), "10"},
        {"x", Fmt("%x", 255), "ff"},
        {"X", Fmt("%X", 0xDEADBEEFu), "DEADBEEF"},
        {"hash x", Fmt("%#x", 255), "0xff"},
        {"padded hex", Fmt("%08X", 0xBEEFu), "0000BEEF"},
        {"lld", Fmt("%lld", LLONG_MIN), "-9223372036854775808"},
        {"llu", Fmt("%llu", 18446744073709551615ull), "18446744073709551615"},
        {"llx", Fmt("%llx", 0x123456789ABCDEFull), "123456789abcdef"},
        {"ld is 32-bit", Fmt("%ld", -5), "-5"},
        {"hd", Fmt("%hd", 70000), "4464"},
        {"e", Fmt("%e", 1234.5), "1.234500e+03"},
        {"E", Fmt("%E", 1234.5), "1.234500E+03"},
        {"f", Fmt("%f", 3.14159), "3.141590"},
        {"precision f", Fmt("%.2f", 3.14159), "3.14"},
        {"width precision f", Fmt("%10.3f|", 3.14159), "     3.142|"},
        {"Lf is a double", Fmt("%Lf", 0.5), "0.500000"},
        {"g", Fmt("%g", 0.0001), "0.0001"},
        {"G", Fmt("%G", 1e-10), "1E-10"},
        {"p", Fmt("%p", reinterpret_cast<void*>(0x1234)), "0x1234"},
        {"star width", Fmt("%*d|", 5, 42), "   42|"},
        {"star negative width left-justifies numbers", Fmt("%*d|", -5, 42), "42   |"},
        {"star precision", Fmt("%.*f", 2, 3.14159), "3.14"},
        {"star both", Fmt("%*.*f|", 8, 3, 3.14159), "   3.142|"},
        {"star negative precision is none", Fmt("%.*f", -1, 0.5), "0.500000"},
        // A bare "." is precision 0 for numbers, as in C (leaderboard columns use "%.f").
        {"bare dot f rounds to integer", Fmt("%.f", 3.75), "4"},
        {"bare dot f with width", Fmt("%5.f|", 2.5), "    2|"},
        {"bare dot d of zero prints nothing", Fmt("[%.d]", 0), "[]"},
        {"bare dot d of nonzero", Fmt("%.d", 17), "17"},
        {"bare dot e", Fmt("%.e", 1500.0), "2e+03"},
    };
    for (const Case& xCase : aCases)
        EXPECT_EQ(xCase.xGot, xCase.szExpected) << xCase.szWhat;
}

TEST(KeltoPrintf, IntegersMatchTheCLibrary)
{
    // Each format here takes an int-sized argument in both the engine and the C library. %ld must
    // stay out: the engine reads 32 bits for it, while long is 64 bits wide on some platforms.
    const char* const aszFormats32[] = {"%d",   "%i",   "%5d",  "%-5d|", "%05d",  "%-05d|", "%u",  "%12u",
                                        "%x",   "%8X",  "%08x", "%-8x|", "%+d",   "% d",    "%.3d", "%#x",
                                        "%#o",  "%o",   "%hd",  "%hu",   "%39d",  "%40d",   "%041d", "%.0d"};
    // 65535 and 70000 do not fit a signed short, so they exercise the cut to 16 bits: %hd turns
    // 65535 into -1 and 70000 into 4464.
    const int aiValues[] = {0, 1, -1, 42, -42, 65535, 70000, INT_MAX, INT_MIN};
    for (const char* szFormat : aszFormats32)
    {
        for (int iValue : aiValues)
        {
            char acExpected[128];
            std::snprintf(acExpected, sizeof(acExpected), szFormat, iValue);
            EXPECT_EQ(Fmt(szFormat, iValue), acExpected) << szFormat << " " << iValue;
        }
    }
    const char* const aszFormats64[] = {"%lld", "%25lld", "%-25lld|", "%025lld", "%llu", "%llx", "%016llX", "%+lld"};
    // The low 32 bits of 1ll << 40 are all zero, so reading just half of the argument would print
    // 0 instead of 1099511627776.
    const long long allValues[] = {0, -1, 1ll << 40, LLONG_MAX, LLONG_MIN};
    for (const char* szFormat : aszFormats64)
    {
        for (long long llValue : allValues)
        {
            char acExpected[128];
            std::snprintf(acExpected, sizeof(acExpected), szFormat, llValue);
            EXPECT_EQ(Fmt(szFormat, llValue), acExpected) << szFormat << " " << llValue;
        }
    }
}

// Fixed notation has its own path: every width, precision and justification
// against the C library, on values that round at every digit, halfway cases,
// negative zero, magnitudes at the path's edge and the non-finite ones; and
// under another rounding mode, where the C library's rounding must still hold.
TEST(KeltoPrintf, FixedNotationMatchesTheCLibrary)
{
    const char* const aszFormats[] = {"%f",    "%.0f", "%.1f", "%.2f",  "%.3f",  "%.9f",   "%.17f", "%.40f",
                                      "%8.2f", "%-8.2f|", "%3.1f", "%.f", "%*.2f", "%+.2f", "% .1f", "%08.3f",
                                      "%#.0f", "%12f"};
    const double adValues[] = {0.0,    -0.0,  0.5,    1.5,     2.5,         -2.5,      0.125,    0.375, 1.005,
                               -3.25,  12.5,  1024.125, 0.1,  1e-7,        -1e-7,     123456789.987654321,
                               999999999999999.0, 1e15, -1e15, 1e300, 5e-324, 1.0 / 3.0, INFINITY, -INFINITY, NAN};
    const int aiRoundingModes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    // The rounding mode outlives this function, so it is saved here to keep the loop below from
    // changing the results of later tests.
    const int iSavedMode = std::fegetround();
    for (int iMode : aiRoundingModes)
    {
        // Set before both formatters run, so that they round under the same mode. A tie such as
        // 2.5 under %.0f may come out as 2 in one mode and 3 in another, which is why no expected
        // text is written out.
        std::fesetround(iMode);
        for (const char* szFormat : aszFormats)
        {
            for (double dValue : adValues)
            {
                // The longest text is 1e300 under %.40f: 301 digits, a point and 40 decimals make
                // 342 characters, so the C library's output is never cut by this array.
                char acExpected[512];
                // A star takes an int from the arguments ahead of the double. The calls must
                // therefore differ, or the width would be read from an argument that is not an
                // int.
                const bool bStar = std::strchr(szFormat, '*') != nullptr;
                if (bStar)
                    std::snprintf(acExpected, sizeof(acExpected), szFormat, 9, dValue);
                else
                    std::snprintf(acExpected, sizeof(acExpected), szFormat, dValue);
                // Conversions longer than the engine's temporary are cut there
                // (OversizedNumericConversionsAreCut).
                if (std::strlen(acExpected) >= 60)
                    continue;
                const std::string sActual = bStar ? Fmt(szFormat, 9, dValue) : Fmt(szFormat, dValue);
                EXPECT_EQ(sActual, acExpected) << szFormat << " " << dValue << " mode " << iMode;
            }
        }
    }
    // A failed EXPECT does not leave the function, so the saved mode is restored after mismatches
    // too.
    std::fesetround(iSavedMode);
}

TEST(KeltoPrintf, MixedArgumentsAreWalkedByTheirRealTypes)
{
    long long llBig = 1ll << 40;
    EXPECT_EQ(Fmt("%d %lld %d %f %s %c %u", 1, llBig, 3, 2.5, "x", 'y', 9u), "1 1099511627776 3 2.500000 x y 9");
    // Doubles and integers travel in different registers on x86-64: many of each.
    EXPECT_EQ(Fmt("%f %d %f %d %f %d %f %d %f %d", 1.0, 1, 2.0, 2, 3.0, 3, 4.0, 4, 5.0, 5),
              "1.000000 1 2.000000 2 3.000000 3 4.000000 4 5.000000 5");
    // Nine integer and pointer arguments are more than the x86-64 calling conventions pass in
    // registers, so the last ones come from the stack. The string at the end shows that the walk
    // is still in step.
    EXPECT_EQ(Fmt("%d %d %d %d %d %d %d %d %s", 1, 2, 3, 4, 5, 6, 7, 8, "stack"), "1 2 3 4 5 6 7 8 stack");
    // Each star uses up one int before the value it belongs to: 4 is the width for 1, 3 the width
    // for "a", and 2 the precision for "xyz". The closing 5 is right only if all three were taken.
    EXPECT_EQ(Fmt("%*d|%-*s|%.*s|%d", 4, 1, 3, "a", 2, "xyz", 5), "   1|a  |xy|5");
}

TEST(KeltoPrintf, TextConversions)
{
    const char* szNull = nullptr;
    const char16_t* wszNull = nullptr;
    // Strings differ from numbers in places: zero fill goes after the text, a negative star width
    // is ignored, and a lone dot does not cut. Unknown conversions are copied and take no
    // argument, so in "%I64d %d" the 5 reaches %d. In "%*%%d" the star takes 3, "%*%" prints one
    // percent sign and %d prints 7. When narrowing, 0x263A does not fit a byte and becomes '?',
    // while 0xE9 is kept.
    const Case aCases[] = {
        {"s", Fmt("%s", "abcdef"), "abcdef"},
        {"null", Fmt("%s", szNull), "[NULL]"},
        {"null ignores precision", Fmt("%3.2s", szNull), "[NULL]"},
        {"null padded", Fmt("%8s", szNull), "  [NULL]"},
        {"other width null", Fmt("%S", wszNull), "[NULL]"},
        {"left", Fmt("%-5s|", "ab"), "ab   |"},
        {"right", Fmt("%5s|", "ab"), "   ab|"},
        {"zero pads after", Fmt("%05s|", "ab"), "ab000|"},
        {"zero and minus pad zeros after", Fmt("%-05s|", "ab"), "ab000|"},
        {"precision", Fmt("%.2s", "abcdef"), "ab"},
        {"dot alone is no precision", Fmt("%.s", "abc"), "abc"},
        {"precision 0", Fmt("%.0s|", "abc"), "|"},
        {"star width", Fmt("%*s|", 4, "ab"), "  ab|"},
        {"star negative width ignored", Fmt("%*s|", -3, "ab"), "ab|"},
        {"star precision", Fmt("%.*s|", 1, "ab"), "a|"},
        {"length modifiers do not change s", Fmt("%ls %hs", "a", "b"), "a b"},
        {"c", Fmt("%c%c", 'o', 'k'), "ok"},
        {"c width", Fmt("%3c|", 'z'), "  z|"},
        {"c zero writes nothing", Fmt("[%c]", 0), "[]"},
        {"C narrowed", Fmt("%C%C", 0xE9, 0x263A), "\xE9?"},
        {"S narrowed", Fmt("%S", u"a\u263Ab\u00E9"), "a?b\xE9"},
        {"S precision", Fmt("%.2S", u"wxyz"), "wx"},
        {"percent", Fmt("100%%"), "100%"},
        {"percent ignores width", Fmt("%5%"), "%"},
        {"star percent takes its argument", Fmt("%*%%d", 3, 7), "%7"},
        {"unknown conversions are copied", Fmt("%I64d %d", 5), "%I64d 5"},
        {"unknown letter", Fmt("%y%d", 1), "%y1"},
        {"z is no modifier and takes nothing", Fmt("%zu|%d", 5), "%zu|5"},
        {"percent at the end", Fmt("abc%"), "abc%"},
        {"conversion cut off by the end of the format", Fmt("abc%-5"), "abc%-5"},
    };
    for (const Case& xCase : aCases)
        EXPECT_EQ(xCase.xGot, xCase.szExpected) << xCase.szWhat;
}

TEST(KeltoPrintf, CountConversionStoresCharactersSoFar)
{
    int iCount = -1;
    EXPECT_EQ(Fmt("%d%n", 42, &iCount), "42");
    EXPECT_EQ(iCount, 2);
    // A null target stores nothing but is still used up as an argument; otherwise %s would receive
    // the null pointer instead of "x".
    EXPECT_EQ(Fmt("abc%n|%s", static_cast<int*>(nullptr), "x"), "abc|x");
    int iWide = -1;
    EXPECT_EQ(WFmt(u"%s%n", u"wide", &iWide), u"wide");
    EXPECT_EQ(iWide, 4);
}

TEST(KeltoPrintf, BoundedByTheBuffer)
{
    struct Bounded
    {
        const char* szFormat;
        const char* szArg;
        u32 uSize;
        bool bTerminate;
        const char* szExpected;
        // The count of characters written, without the terminator, and not the length the full
        // text would need as with snprintf. "abcdef" in size 5 gives 4 with a terminator and 5
        // without, never 6.
        int iResult;
    };
    const Bounded aCases[] = {
        {"%s", "abcdef", 10, true, "abcdef", 6},
        {"%s", "abcdef", 5, true, "abcd", 4},
        {"%s", "abcdef", 5, false, "abcde", 5},
        {"%s", "abcdef", 7, true, "abcdef", 6},
        {"%s", "abcdef", 6, true, "abcde", 5},
        {"%s", "abcdef", 6, false, "abcdef", 6},
        {"%s", "abcdef", 1, true, "", 0},
        {"%s", "abcdef", 1, false, "a", 1},
        {"lit %s", "abc", 4, true, "lit", 3},
        {"%s tail", "abc", 6, true, "abc t", 5},
        {"%8s", "ab", 4, true, "   ", 3},
    };
    for (const Bounded& xCase : aCases)
    {
        int iResult = -1;
        EXPECT_EQ(Fmt(xCase.uSize, xCase.bTerminate, &iResult, xCase.szFormat, xCase.szArg), xCase.szExpected)
            << xCase.szFormat << " size " << xCase.uSize;
        EXPECT_EQ(iResult, xCase.iResult) << xCase.szFormat << " size " << xCase.uSize;
    }

    int iResult = -1;
    EXPECT_EQ(Fmt(4, true, &iResult, "%d", 123456), "123");
    EXPECT_EQ(iResult, 3);
    EXPECT_EQ(Fmt(4, false, &iResult, "%d|", 123456), "1234");
    EXPECT_EQ(iResult, 4);
    // Six percent signs stand for three characters. Size 3 leaves room for two and the terminator,
    // so the cut also applies to escaped percent signs.
    EXPECT_EQ(Fmt(3, true, &iResult, "%%%%%%"), "%%");
    EXPECT_EQ(iResult, 2);

    // Size 0 writes nothing at all.
    char acBfr[4] = {'#', '#', '#', '#'};
    // With size 0 even the requested terminator is left out, so the buffer is not a valid string
    // after this call.
    EXPECT_EQ(Kelto_PrintfToBfr(acBfr, "%s", 0, true, "abc"), 0);
    EXPECT_EQ(acBfr[0], '#');
    EXPECT_EQ(Kelto_PrintfToBfr(nullptr, "%s", 4, true, "abc"), 0);
    EXPECT_EQ(Kelto_PrintfToBfr(acBfr, nullptr, 4, true), 0);
    // A null format also returns 0 without storing a terminator, so a result of 0 alone does not
    // mean that the buffer holds an empty string.
    EXPECT_EQ(acBfr[0], '#');
}

TEST(KeltoPrintf, OversizedNumericConversionsAreCut)
{
    // A single numeric conversion is formatted into a bounded temporary.
    const std::string xWide = Fmt("%1000d", 42);
    // Padding comes first in a right-justified number, so cutting at 63 characters loses both
    // digits of 42 and leaves nothing but blanks.
    EXPECT_EQ(xWide.size(), 63u);
    EXPECT_EQ(xWide.find_first_not_of(' '), std::string::npos);
    const std::string xPrecise = Fmt("%.200f", 1.0);
    EXPECT_EQ(xPrecise.substr(0, 4), "1.00");
    // The cut keeps the front of the text: "1." and 61 of the 200 decimals.
    EXPECT_EQ(xPrecise.size(), 63u);
    // A directive longer than the copy buffer is reported and still bounded.
    EXPECT_EQ(Fmt("%-+ #0-+ #0-+ #0-+ #05d|", 42), "+42  |");
    int iResult = 0;
    // Two limits apply in turn: the huge star width is first held to the temporary, then the
    // buffer size of 10 leaves nine blanks and the terminator.
    EXPECT_EQ(Fmt(10, true, &iResult, "%*d", 2000000000, 1), "         ");
    EXPECT_EQ(iResult, 9);
}

TEST(KeltoPrintf, ArgumentListFormsAndTheNoArgumentCheck)
{
    char acBfr[32];
    // The variadic form reports a format without conversions and still prints it.
    EXPECT_EQ(Kelto_PrintfToBfr(acBfr, "hello", sizeof(acBfr), true), 5);
    EXPECT_STREQ(acBfr, "hello");
    EXPECT_EQ(VaListPrintf(acBfr, sizeof(acBfr), "hello"), 5);
    EXPECT_STREQ(acBfr, "hello");
    EXPECT_EQ(VaListPrintf(acBfr, sizeof(acBfr), "%s=%d %S", "j", 10, u"w"), 6);
    EXPECT_STREQ(acBfr, "j=10 w");
    EXPECT_EQ(VaListPrintf(acBfr, 4, "%s", "abcdef"), 3);
    EXPECT_STREQ(acBfr, "abc");

    // The size passed for this array is 32, its element count. sizeof would give 64 and let the
    // engine write past the end.
    char16_t axBfr[32];
    // In the wide engine %s takes a char16_t string and %S a char string, the reverse of the
    // narrow engine, so the argument types must be swapped along with the format.
    EXPECT_EQ(WideVaListPrintf(axBfr, 32, u"%s=%d %S", u"j", 10, "n"), 6);
    EXPECT_EQ(std::u16string(axBfr), u"j=10 n");
}

TEST(KeltoPrintf, WideEngine)
{
    const char16_t* wszNull = nullptr;
    const char* szNull = nullptr;
    // Narrow text is widened byte by byte, so 0xE9 becomes U+00E9 with no UTF-8 decoding. "[NULL]"
    // has six characters, so a width of 5 adds no padding. 2.25 with one decimal is an exact tie
    // and goes to the even digit, 2.2, which zero fill then brings to five characters.
    const WideCase aCases[] = {
        {"s own width", WFmt(u"%s|", u"a\u263Ab"), u"a\u263Ab|"},
        {"S widened", WFmt(u"%S", "caf\xE9"), u"caf\u00E9"},
        {"null own", WFmt(u"%s", wszNull), u"[NULL]"},
        {"null other", WFmt(u"%5S", szNull), u"[NULL]"},
        {"null padded", WFmt(u"%8s", wszNull), u"  [NULL]"},
        {"numbers", WFmt(u"%d %05.1f %x %lld", -3, 2.25, 255u, 1ll << 40), u"-3 002.2 ff 1099511627776"},
        {"c own", WFmt(u"%c", 0x263A), u"\u263A"},
        {"C other", WFmt(u"%C", 0xE9), u"\u00E9"},
        {"padding", WFmt(u"%-4s|%4S|%04s", u"ab", "cd", u"e"), u"ab  |  cd|e000"},
        {"star", WFmt(u"%*s|%.*S", 3, u"a", 1, "xyz"), u"  a|x"},
        {"ls still own width", WFmt(u"%ls", u"w"), u"w"},
        {"literal percent", WFmt(u"50%%"), u"50%"},
        {"unknown copied", WFmt(u"%I64d"), u"%I64d"},
    };
    for (const WideCase& xCase : aCases)
        EXPECT_TRUE(xCase.xGot == xCase.xExpected) << xCase.szWhat;

    int iResult = -1;
    EXPECT_TRUE(WFmt(5, true, &iResult, u"%s", u"abcdef") == u"abcd");
    EXPECT_EQ(iResult, 4);
    EXPECT_TRUE(WFmt(5, false, &iResult, u"%s", u"abcdef") == u"abcde");
    EXPECT_EQ(iResult, 5);
    EXPECT_TRUE(WFmt(3, true, &iResult, u"%d", 12345) == u"12");
    EXPECT_EQ(iResult, 2);
    char16_t axBfr[2] = {u'#', u'#'};
    EXPECT_EQ(Kelto_PrintfToBfr_Wide(axBfr, u"%d", 0, true, 1), 0);
    EXPECT_EQ(axBfr[0], u'#');
}

TEST(KeltoPrintf, MalformedFormatsStayInBounds)
{
    // Formats made of flags, digits, modifiers and letters that take no
    // argument: whatever the grammar makes of them, nothing is read or written
    // outside the buffer and a terminated result always fits the size.
    static const char s_acAlphabet[] = " #+-0123456789.lhLIZzyq%%%%";
    // The fixed seed yields the same formats, sizes and flags on each run, so a failure can be
    // repeated.
    u32 uSeed = 12345u;
    auto Next = [&uSeed]() {
        uSeed = uSeed * 1664525u + 1013904223u;
        // The multiplier and the increment are both odd, so the lowest bit of the seed simply
        // alternates. Dropping eight bits matters because the callers use small remainders and a
        // single bit.
        return uSeed >> 8;
    };
    for (int iRound = 0; iRound < 3000; ++iRound)
    {
        char acFormat[40];
        // Gives lengths from 0 to 38, so the terminator stored after the loop fits in the array of
        // 40.
        const u32 uLength = Next() % (sizeof(acFormat) - 1);
        // The - 1 leaves out the alphabet's own terminator; picking it would end the format early.
        // The repeated percent signs make conversions more frequent.
        for (u32 i = 0; i < uLength; ++i)
            acFormat[i] = s_acAlphabet[Next() % (sizeof(s_acAlphabet) - 1)];
        acFormat[uLength] = 0;
        // Sizes run from 0 to 47, far below the helper's buffer, so a long guarded tail remains in
        // every round.
        const u32 uSize = Next() % 48;
        const bool bTerminate = (Next() & 1) != 0;
        int iResult = -1;
        const std::string xText = Fmt(uSize, bTerminate, &iResult, acFormat);
        EXPECT_LE(iResult, static_cast<int>(uSize)) << acFormat;
        // A terminated result must be strictly below the size, since the terminator takes one
        // element. Size 0 is excluded because its result of 0 is not below it. Without termination
        // the text length may include guard characters, so it is not compared.
        if (bTerminate && uSize)
        {
            EXPECT_LT(iResult, static_cast<int>(uSize)) << acFormat;
            EXPECT_EQ(xText.size(), static_cast<std::size_t>(iResult)) << acFormat;
        }

        char16_t axFormat[40];
        // The bound is inclusive so that the terminator is copied as well; the wide engine then
        // gets the same format as the narrow one.
        for (u32 i = 0; i <= uLength; ++i)
            axFormat[i] = static_cast<char16_t>(static_cast<unsigned char>(acFormat[i]));
        const std::u16string xWide = WFmt(uSize, bTerminate, &iResult, axFormat);
        EXPECT_LE(iResult, static_cast<int>(uSize)) << acFormat;
    }
}
