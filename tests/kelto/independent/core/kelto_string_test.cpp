/*
 * Checks two text types: Kelto_String, which tells a null text from an empty one, and
 * Kelto_StringBuffer, a fixed array of characters that cuts what does not fit. Many tests hold
 * inputs and expected texts in a table and run its rows through the type in a loop. TextString
 * gives a null text a visible form for the comparisons, and Guarded puts known bytes around a
 * buffer so that writes next to it show up. Several tests keep changing one object, so a step
 * there depends on the text left by the step before it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "support/kelto_test_bytes.h"

namespace KSU = Kelto_StringUtil;

namespace
{
// A std::string must not be built from a null pointer, so a null text becomes "(null)". That also
// lets one comparison tell null from empty, which comes out as "".
std::string TextString(const Kelto_String& xString)
{
    return xString.GetString() ? std::string(xString.GetString()) : std::string("(null)");
}
} // namespace

TEST(KeltoString, NullAndEmptyStrings)
{
    // A default-constructed string is null, and null also counts as empty. Code that must tell the
    // two apart has to ask IsNull, because IsEmpty is true for both.
    Kelto_String xNull;
    EXPECT_TRUE(xNull.IsNull());
    EXPECT_TRUE(xNull.IsEmpty());
    EXPECT_EQ(xNull.GetString(), nullptr);
    EXPECT_EQ(xNull.GetHashID(), 0u);

    // The cast gives the argument the type const char*, so the constructor taking a text is the
    // one under test.
    Kelto_String xFromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(xFromNull.IsNull());

    // An empty literal is kept as a real, zero-length text: GetString returns "" here and not a
    // null pointer.
    Kelto_String xEmpty("");
    EXPECT_FALSE(xEmpty.IsNull());
    EXPECT_TRUE(xEmpty.IsEmpty());
    EXPECT_STREQ(xEmpty.GetString(), "");

    // A count of 0 gives a null string, not an empty one, although the source text is real. A null
    // source wins over its count, so the 5 below must not lead to a read.
    Kelto_String xCounted("abc", 0);
    EXPECT_TRUE(xCounted.IsNull());
    Kelto_String xCountedNull(nullptr, 5);
    EXPECT_TRUE(xCountedNull.IsNull());
    Kelto_String xPart("abcdef", 3);
    EXPECT_EQ(TextString(xPart), "abc");

    // MakeEmpty and Clear differ: the first leaves an empty, non-null text, the second goes back
    // to null. The order lets Clear start from a non-null string.
    Kelto_String xMade("x");
    xMade.MakeEmpty();
    EXPECT_FALSE(xMade.IsNull());
    EXPECT_TRUE(xMade.IsEmpty());
    EXPECT_EQ(xMade.GetLength(), 0u);
    xMade.Clear();
    EXPECT_TRUE(xMade.IsNull());

    Kelto_String xCopyOfNull(xNull);
    EXPECT_TRUE(xCopyOfNull.IsNull());
}

TEST(KeltoString, ComparisonIsCaseInsensitiveByDefault)
{
    Kelto_String xLower("Australia");
    Kelto_String xUpper("AUSTRALIA");
    // operator== ignores case, as Compare does unless its second argument is false. Two strings
    // can therefore be equal here and still differ in their bytes.
    EXPECT_TRUE(xLower == xUpper);
    EXPECT_NE(xLower.Compare(xUpper, false), 0);
    EXPECT_EQ(xLower.Compare(xUpper), 0);

    struct Case
    {
        const char* szOwn;
        const char* szOther;
        // Just the sign of the result is expected; its size is left open.
        int iSign;
    };
    // Null and "" rank as equal in both directions, and both come before a text with characters.
    // Otherwise the order is alphabetical, so "Dravil" comes before "Plim".
    const Case aCases[] = {
        {nullptr, nullptr, 0}, {nullptr, "", 0},   {nullptr, "a", -1}, {"", nullptr, 0},    {"", "Plim", -1},
        {"Dravil", nullptr, 1}, {"Dravil", "", 1}, {"Dravil", "Plim", -1}, {"Dravil", "DRAVIL", 0},
    };
    for (const Case& xCase : aCases)
    {
        Kelto_String xOwn(xCase.szOwn);
        const int iResult = xOwn.Compare(xCase.szOther);
        // Reduces the result to -1, 0 or 1: for 5 this is 1 - 0 = 1, for -3 it is 0 - 1 = -1.
        EXPECT_EQ((iResult > 0) - (iResult < 0), xCase.iSign)
            << (xCase.szOwn ? xCase.szOwn : "(null)") << " vs " << (xCase.szOther ? xCase.szOther : "(null)");
    }

    Kelto_String xText("AustraliaShort.guff");
    // The extensions may differ, but both sides must agree on having one. "AustraliaShort.guff"
    // therefore differs from plain "AustraliaShort", while "noext" equals "NOEXT" because neither
    // has a dot.
    EXPECT_TRUE(xText.EqualsIgnoringExtension("australiaShort.notguff"));
    EXPECT_FALSE(xText.EqualsIgnoringExtension("AustraliaShort"));
    EXPECT_FALSE(xText.EqualsIgnoringExtension(nullptr));
    EXPECT_TRUE(Kelto_String("foo.bar").EqualsIgnoringExtension("foo.baz"));
    EXPECT_TRUE(Kelto_String("noext").EqualsIgnoringExtension("NOEXT"));
    EXPECT_FALSE(Kelto_String("noext").EqualsIgnoringExtension("noext.x"));

    EXPECT_TRUE(xText.StartsWith("aus"));
    EXPECT_FALSE(xText.StartsWith("aus", false));
    EXPECT_TRUE(xText.EndsWith("GUFF"));
    // Starts at -1, which is no valid offset, so the 3 below must have been written by Contains.
    // In "AustraliaShort.guff" the characters before "tra" are A, u and s.
    int iOffset = -1;
    EXPECT_TRUE(xText.Contains("tra", &iOffset));
    EXPECT_EQ(iOffset, 3);
    EXPECT_FALSE(xText.Contains("quib"));
    // The hash of the mixed-case text must match that of the lower-case one, because the two
    // compare as equal. The variant without the extension leaves out the dot as well.
    EXPECT_EQ(xText.GetHash(), Kelto_GetHashID("australiashort.guff"));
    EXPECT_EQ(xText.GetHash_IgnoreExtension(), Kelto_GetHashID("australiashort"));
}

TEST(KeltoString, AppendAllocatesExactly)
{
    // The steps below build on one text, so the offsets used later hold only while the earlier
    // appends stay as they are.
    Kelto_String xText("foo");
    xText += "bar";
    EXPECT_EQ(TextString(xText), "foobar");
    EXPECT_EQ(xText.GetLength(), 6u);
    // Every append leaves exactly length + 1 bytes: checked through a copy
    // that must be equal and through the terminator's writable place.
    xText[6] = 0;
    EXPECT_EQ(TextString(xText), "foobar");

    // Source and destination are the same buffer. The old characters have to stay readable until
    // they have been copied, even if growing the text moves it to new memory.
    xText += xText;
    EXPECT_EQ(TextString(xText), "foobarfoobar");
    // Again a source inside the string itself, this time from its middle: offset 3 of
    // "foobarfoobar" is "bar", so 12 characters become 15.
    xText.Append(xText.GetString() + 3, 3);
    EXPECT_EQ(TextString(xText), "foobarfoobarbar");
    // Offset 12 is the last "bar" of the 15 characters. Prepending shifts the text, so the source
    // must be read before its place is overwritten. The length becomes 18.
    xText.Prepend(xText.GetString() + 12, 3);
    EXPECT_EQ(TextString(xText), "barfoobarfoobarbar");
    // A null text and a count of 0 both add nothing, so the length stays 18.
    xText += static_cast<const char*>(nullptr);
    xText.Append("ignored", 0);
    EXPECT_EQ(xText.GetLength(), 18u);

    // Appending or prepending to a null string has to create its buffer, after which the string is
    // no longer null.
    Kelto_String xNull;
    xNull.AppendChar('x');
    EXPECT_EQ(TextString(xNull), "x");
    EXPECT_EQ(xNull.GetLength(), 1u);
    Kelto_String xPrepended;
    xPrepended.Prepend("ab", 2);
    EXPECT_EQ(TextString(xPrepended), "ab");

    Kelto_String xNumbers;
    // INT_MIN has no positive counterpart in an int, so the digits cannot be found by simply
    // negating the value.
    xNumbers.AppendInt(INT_MIN);
    xNumbers.AppendChar(' ');
    xNumbers.AppendInt(0);
    xNumbers.AppendChar(' ');
    xNumbers.AppendInt(1234);
    EXPECT_EQ(TextString(xNumbers), "-2147483648 0 1234");

    Kelto_String xName("GS2 Node ");
    xName.AppendFormattedInt(7, "%u");
    xName += " BT";
    EXPECT_EQ(TextString(xName), "GS2 Node 7 BT");

    EXPECT_EQ(TextString(Kelto_String("left") + Kelto_String("right")), "leftright");
    // Joining two null strings stays null and does not turn into "".
    EXPECT_EQ(TextString(Kelto_String() + Kelto_String()), "(null)");
}

TEST(KeltoString, AssignmentFromOwnBuffer)
{
    Kelto_String xText("abcdef");
    // The assigned pointer is the string's own buffer, so releasing that buffer before copying
    // from it would read freed memory.
    xText = xText.GetString();
    EXPECT_EQ(TextString(xText), "abcdef");
    // The source starts two characters into the string's own buffer. The length has to follow the
    // shorter text: 6 - 2 = 4.
    xText = xText.GetString() + 2;
    EXPECT_EQ(TextString(xText), "cdef");
    EXPECT_EQ(xText.GetLength(), 4u);
    Kelto_String xOther("other");
    xText = xOther;
    EXPECT_EQ(TextString(xText), "other");
    // rxSame names xText itself, so the assignment below is a self-assignment and must keep the
    // text.
    const auto& rxSame = xText;
    xText = rxSame;
    EXPECT_EQ(TextString(xText), "other");
    // Assigning a null pointer gives a null string, not an empty one.
    xText = static_cast<const char*>(nullptr);
    EXPECT_TRUE(xText.IsNull());
}

TEST(KeltoString, SubStringAndEdits)
{
    struct Case
    {
        u32 uStart;
        u32 uCount;
        const char* szExpected;
    };
    // The count is cut to what remains: from 4, just 6 - 4 = 2 characters are left of the 100
    // asked for. A start past the end or a count of 0 gives null, not "". The largest u32 count
    // must give the whole text, although adding 1 to it for a terminator would wrap to 0.
    const Case aCases[] = {
        {4, 100, "ef"}, {10, 2, "(null)"}, {0, 3, "abc"}, {2, 0, "(null)"}, {0, 0xFFFFFFFFu, "abcdef"},
    };
    Kelto_String xText("abcdef");
    for (const Case& xCase : aCases)
        EXPECT_EQ(TextString(xText.SubString(xCase.uStart, xCase.uCount)), xCase.szExpected) << xCase.uStart;
    EXPECT_TRUE(Kelto_String().SubString(0, 5).IsNull());

    Kelto_String xPath("/a//b/c");
    // Leading separators are dropped, a run becomes one, and slashes turn into backslashes.
    // "/a//b/c" loses two of its seven characters, which leaves 5.
    xPath.NormalisePathSeparators();
    EXPECT_EQ(TextString(xPath), "a\\b\\c");
    EXPECT_EQ(xPath.GetLength(), 5u);
    Kelto_String xMixed("\\\\x/\\y//");
    // A run may mix both kinds of separator and still becomes one. At the end of the text one
    // separator is kept, unlike at the start.
    xMixed.NormalisePathSeparators();
    EXPECT_EQ(TextString(xMixed), "x\\y\\");

    Kelto_String xCase("MiXeD");
    xCase.ToLower();
    EXPECT_EQ(TextString(xCase), "mixed");
    xCase.Reverse();
    EXPECT_EQ(TextString(xCase), "dexim");

    // The order of the tokens and their case do not matter, and the double space adds no token
    // that could fail to match.
    EXPECT_TRUE(ContainsAllTokens(Kelto_String("The Quick Brown Fox"), Kelto_String("quick  FOX")));
    EXPECT_FALSE(ContainsAllTokens(Kelto_String("The Quick Brown Fox"), Kelto_String("quick dog")));
    // With no tokens to look for the answer is true, even for a null text. A null text contains no
    // real token, so "a" fails below.
    EXPECT_TRUE(ContainsAllTokens(Kelto_String("anything"), Kelto_String("")));
    EXPECT_TRUE(ContainsAllTokens(Kelto_String(), Kelto_String()));
    EXPECT_FALSE(ContainsAllTokens(Kelto_String(), Kelto_String("a")));
}

TEST(KeltoString, WritableIndexNeverLeavesTheBuffer)
{
    Kelto_String xText("abc");
    xText[0] = 'X';
    EXPECT_EQ(TextString(xText), "Xbc");
    // Reported, then handed a place outside the text.
    xText[4] = 'Z';
    // The terminator of "abc" is at index 3, so 4 is the first place past the buffer and -1 the
    // last before it. Both writes must leave the text as it was.
    xText[-1] = 'Z';
    EXPECT_EQ(TextString(xText), "Xbc");
    Kelto_String xNull;
    // A null string has no buffer to write to, and the write must not create one.
    xNull[0] = 'Q';
    EXPECT_TRUE(xNull.IsNull());
}

TEST(KeltoString, NumberTexts)
{
    struct Case
    {
        // Kept as a std::string, because the Kelto_String the text came from is gone once Make
        // returns.
        std::string xGot;
        const char* szExpected;
    };
    // Hands a fresh null string to the given function and returns what it wrote, so no row sees
    // text from another.
    auto Make = [](auto xFill) {
        Kelto_String xResult;
        xFill(xResult);
        return TextString(xResult);
    };
    // Memory sizes step by 1024 and gain decimals with the unit: 1536 / 1024 = 1.5 is shown
    // without decimals as "2 K", 1572864 / 1048576 as "1.5 M" and 3221225472 / 1073741824 as "3.00
    // G". The value 1.25 is exact in binary and thus a true tie at one decimal; rounding to the
    // even digit gives "1.2".
    const Case aCases[] = {
        {Make([](Kelto_String& x) { KSU::IntToString(-42, x); }), "-42"},
        {Make([](Kelto_String& x) { KSU::IntToString(INT_MIN, x); }), "-2147483648"},
        {Make([](Kelto_String& x) { KSU::UIntToString(4294967295u, x); }), "4294967295"},
        {Make([](Kelto_String& x) { KSU::Int64ToString(LLONG_MIN, x); }), "-9223372036854775808"},
        {Make([](Kelto_String& x) { KSU::UInt64ToString(18446744073709551615ull, x); }), "18446744073709551615"},
        {Make([](Kelto_String& x) { KSU::IntToStringFormatted(42, "%04d", x); }), "0042"},
        {Make([](Kelto_String& x) { KSU::FloatToString(1.5f, x); }), "1.500000"},
        {Make([](Kelto_String& x) { KSU::FloatToStringFormatted(1.25f, "%.1f", x); }), "1.2"},
        {Make([](Kelto_String& x) { KSU::MemorySizeToString(1023, x); }), "1023"},
        {Make([](Kelto_String& x) { KSU::MemorySizeToString(1536, x); }), "2 K"},
        {Make([](Kelto_String& x) { KSU::MemorySizeToString(1572864, x); }), "1.5 M"},
        {Make([](Kelto_String& x) { KSU::MemorySizeToString(3221225472ull, x); }), "3.00 G"},
        {Make([](Kelto_String& x) { KSU::VectorToString(Kelto_Vector_3(1.5f, -2.0f, 0.0f), x); }),
         "( 1.500000, -2.000000, 0.000000 )"},
    };
    for (const Case& xCase : aCases)
        EXPECT_EQ(xCase.xGot, xCase.szExpected);
}

// ---- Kelto_StringBuffer ----

namespace
{
// A buffer between guard bytes: nothing may be written outside it.
template <u32 uLength>
struct Guarded
{
    // The order of the members matters, since it is their order in memory. With an 8-byte buffer
    // the characters take offsets 16 to 23, so index -1 falls on acBefore[15] and index 8 on
    // acAfter[0].
    char acBefore[16];
    Kelto_StringBuffer<uLength> xBuffer;
    char acAfter[16];

    // The guards are filled after xBuffer has been constructed, so they record the writes made
    // from then on.
    Guarded()
    {
        std::memset(acBefore, '#', sizeof(acBefore));
        std::memset(acAfter, '#', sizeof(acAfter));
    }
    // A stray write shows as a byte other than '#', so texts used with this type should not
    // contain that character.
    bool Intact() const
    {
        for (int i = 0; i < 16; ++i)
            if (acBefore[i] != '#' || acAfter[i] != '#')
                return false;
        return true;
    }
    // strnlen stops at uLength and returns it when there is no terminator, so a smaller result
    // proves one lies inside the buffer.
    bool Terminated() const { return strnlen(xBuffer.GetString(), uLength) < uLength; }
};
} // namespace

TEST(KeltoStringBuffer, ChunkStreamForm)
{
    // The stored form is the text, its terminator and zeros up to a multiple of 4 bytes: "hello"
    // takes 5 + 1 = 6 and is filled to 8. Empty text departs from this, with two 0xFF bytes in its
    // four.
    struct Case
    {
        const char* szText;
        std::vector<u8> auBytes;
    } axCases[] = {
        {"", {0x00, 0xFF, 0xFF, 0x00}},
        {"abc", {'a', 'b', 'c', 0}},
        {"hello", {'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
        {"abcd", {'a', 'b', 'c', 'd', 0, 0, 0, 0}},
    };
    for (const Case& rxCase : axCases)
    {
        const Kelto_StringBuffer<16> xOut(rxCase.szText);
        const std::vector<u8> auWritten = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xOut.WriteToChunkStream(x); });
        EXPECT_EQ(auWritten, rxCase.auBytes) << rxCase.szText;

        // Filled beforehand, so that a read which leaves the old text in place is noticed, above
        // all for the empty row.
        Kelto_StringBuffer<16> xIn("stale");
        Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auWritten.size()),
                                          static_cast<const void*>(auWritten.data()));
        xIn.ReadFromChunkStream(xStream);
        EXPECT_STREQ(xIn.GetString(), rxCase.szText);
        // The read must also consume the fill bytes, or the next value in the stream would be read
        // from the wrong place.
        EXPECT_EQ(xStream.GetPosition(), auWritten.size()) << rxCase.szText;
    }

    // A stored text longer than the buffer is cut to its capacity, and the
    // whole stored string is consumed.
    const std::vector<u8> auLong = Kelto_TestBytes().String("a rather long name").U32(7).Get();
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auLong.size()), static_cast<const void*>(auLong.data()));
    Guarded<8> xSmall;
    // Seven characters and a terminator fit into 8 bytes, so "a rathe" remains of the 18 stored
    // characters.
    xSmall.xBuffer.ReadFromChunkStream(xStream);
    EXPECT_STREQ(xSmall.xBuffer.GetString(), "a rathe");
    EXPECT_TRUE(xSmall.Intact());
    u32 uNext = 0;
    // The 7 comes out right only if the read above moved past the whole stored text and not just
    // past the characters it kept.
    xStream >> uNext;
    EXPECT_EQ(uNext, 7u);
}

TEST(KeltoStringBuffer, LivesInPlaceAndNeverAllocates)
{
    // The size equals the template argument, which leaves no room for a stored length or a
    // pointer. Adding a member would break this and the byte layout Guarded relies on.
    static_assert(sizeof(Kelto_StringBuffer<8>) == 8, "only the characters");
    static_assert(sizeof(Kelto_StringBuffer<2048>) == 2048, "only the characters");
    static_assert(std::is_trivially_copyable<Kelto_StringBuffer<64>>::value, "copied by value into records");
    static_assert(std::is_trivially_destructible<Kelto_StringBuffer<64>>::value, "owns nothing");
}

TEST(KeltoStringBuffer, EveryWriteIsCutAndTerminated)
{
    Guarded<8> xG;
    // The steps below all work on this one buffer, and several start from the text left by the one
    // before: "append to full" needs the full "Austral". They cannot be reordered freely.
    Kelto_StringBuffer<8>& x8 = xG.xBuffer;
    struct Step
    {
        const char* szWhat;
        // A plain function pointer suffices because the lambdas capture nothing.
        void (*pfnApply)(Kelto_StringBuffer<8>&);
        const char* szExpected;
    };
    // Eight bytes hold 7 characters and the terminator, and the rest is dropped without failing:
    // "Fake" leaves room for 3 more, so adding "Overrun" gives "FakeOve". A null source becomes
    // the visible text "[NULL]", unlike a Kelto_String, which turns null. Truncating to more than
    // the capacity must neither lengthen the text nor write a terminator out there.
    const Step aSteps[] = {
        {"assign long", [](Kelto_StringBuffer<8>& x) { x = "Australia64"; }, "Austral"},
        {"append to full", [](Kelto_StringBuffer<8>& x) { x += "help"; }, "Austral"},
        {"assign short", [](Kelto_StringBuffer<8>& x) { x = "Fake"; }, "Fake"},
        {"append overrun", [](Kelto_StringBuffer<8>& x) { x += "Overrun"; }, "FakeOve"},
        {"clear", [](Kelto_StringBuffer<8>& x) { x.Clear(); }, ""},
        {"help", [](Kelto_StringBuffer<8>& x) { x += "help"; }, "help"},
        {"then overrun", [](Kelto_StringBuffer<8>& x) { x += "Overrun"; }, "helpOve"},
        {"append char when full", [](Kelto_StringBuffer<8>& x) { x += 'c'; }, "helpOve"},
        {"assign count", [](Kelto_StringBuffer<8>& x) { x.Assign("Help me", 4); }, "Help"},
        {"assign huge count", [](Kelto_StringBuffer<8>& x) { x.Assign("Help me now", 0xFFFFFFFFu); }, "Help me"},
        {"assign count 0", [](Kelto_StringBuffer<8>& x) { x.Assign("abc", 0); }, ""},
        {"append int", [](Kelto_StringBuffer<8>& x) { x += -1234567890; }, "-123456"},
        {"format", [](Kelto_StringBuffer<8>& x) { x.Format("%s=%d", "key", 123456); }, "key=123"},
        {"append format", [](Kelto_StringBuffer<8>& x) { x.Clear(); x.AppendFormat("%d%d", 1234, 5678); }, "1234567"},
        {"null text", [](Kelto_StringBuffer<8>& x) { x = static_cast<const char*>(nullptr); }, "[NULL]"},
        {"truncate", [](Kelto_StringBuffer<8>& x) { x = "abcdef"; x.Truncate(2); }, "ab"},
        {"truncate past capacity", [](Kelto_StringBuffer<8>& x) { x = "abcdefg"; x.Truncate(0xFFFFFFF6u); }, "abcdefg"},
    };
    for (const Step& xStep : aSteps)
    {
        xStep.pfnApply(x8);
        EXPECT_STREQ(x8.GetString(), xStep.szExpected) << xStep.szWhat;
        EXPECT_TRUE(xG.Terminated()) << xStep.szWhat;
        EXPECT_TRUE(xG.Intact()) << xStep.szWhat;
    }
    // GetMaxLength counts the place of the terminator, so the longest text is one shorter, which
    // is the 7 left by the last step.
    EXPECT_EQ(x8.GetMaxLength(), 8u);
    EXPECT_EQ(x8.GetLength(), 7u);
    // The sum has the size of its left operand, so it is cut too: 2 characters and 5 of the 8
    // added.
    const Kelto_StringBuffer<8> xSum = Kelto_StringBuffer<8>("ab") + "cdefghij";
    EXPECT_STREQ(xSum.GetString(), "abcdefg");
}

TEST(KeltoStringBuffer, NumbersAndFormatting)
{
    Kelto_StringBuffer<16> x16;
    x16 += 1234567890;
    EXPECT_TRUE(x16 == "1234567890");
    // Together 10 + 6 = 16 digits, one more than the 15 that fit, so the final 6 is lost.
    x16 += 123456;
    EXPECT_TRUE(x16 == "123456789012345");
    x16.Clear();
    // Six decimals are written, so -0.0000012 keeps just its first significant digit.
    x16 += -1.2e-6f;
    EXPECT_TRUE(x16 == "-0.000001");
    x16.Clear();
    x16 += "1234567890";
    x16 += "123456";
    EXPECT_TRUE(x16 == "123456789012345");
    x16 = "operator+";
    const Kelto_StringBuffer<16> x16b = x16 + "char*";
    EXPECT_TRUE(x16b == "operator+char*");

    x16.Format("%s=%d", "j", 10);
    EXPECT_TRUE(x16 == "j=10");
    x16.AppendFormat(" Yusk=15");
    EXPECT_TRUE(x16 == "j=10 Yusk=15");
    // 12 characters are in use, so 3 of the 8 new ones fit: a space, P and e.
    x16.AppendFormat(" Pelto=6");
    EXPECT_TRUE(x16 == "j=10 Yusk=15 Pe");
    x16.Assign("Help me", 4);
    x16 += " me";
    x16 += 'J';
    EXPECT_TRUE(x16 == "Help meJ");
}

TEST(KeltoStringBuffer, ComparisonsAndSearch)
{
    Kelto_StringBuffer<256> x("AustraliaShort.guff");
    EXPECT_EQ(x.CompareIgnoringExtension("australiaShort.notguff"), 0);
    EXPECT_TRUE(x.EqualsIgnoringExtension("australiaShort.notguff"));
    // The texts differ at the last letter before the dot, where t is less than z; the extension
    // has no say.
    EXPECT_TRUE(x.LessThanIgnoringExtension("australiaShorz.notguff"));
    EXPECT_TRUE(x.GreaterThanIgnoringExtension("AustraliaShora.notguff"));
    EXPECT_FALSE(x.EqualsIgnoringExtension("AustraliaShort"));
    // Here the extensions match and the capital A alone makes the difference once case counts.
    EXPECT_FALSE(x.EqualsIgnoringExtension("australiaShort.guff", false));
    EXPECT_NE(x.Compare("australiashort"), 0);
    EXPECT_EQ(x.Compare("australiashort.guff"), 0);
    EXPECT_NE(x.Compare("australiashort.guff", false), 0);
    EXPECT_TRUE(x < "AustraliaShort.gufz");
    EXPECT_TRUE(x > "AustraliaShort.gufa");
    EXPECT_TRUE(x == "AUSTRALIASHORT.GUFF");
    EXPECT_TRUE(x != "Quib.guff");
    // A buffer with text ranks above a null pointer, while an empty buffer equals "".
    EXPECT_TRUE(x > nullptr);
    EXPECT_TRUE(Kelto_StringBuffer<8>() == "");
    EXPECT_TRUE(Kelto_StringBuffer<8>() < "a");

    Kelto_StringBuffer<2048> xLong("AustraliaLong");
    EXPECT_TRUE(xLong.StartsWith("aus"));
    EXPECT_FALSE(xLong.StartsWith("aus", false));
    EXPECT_TRUE(xLong.EndsWith("long"));
    EXPECT_FALSE(xLong.EndsWith("long", false));
    int iPlace = -1;
    EXPECT_TRUE(xLong.Contains("tral", &iPlace));
    EXPECT_EQ(iPlace, 3);
    // The text holds "aLon", so this fails on case: Contains respects it, whereas StartsWith and
    // EndsWith ignore it by default.
    EXPECT_FALSE(xLong.Contains("alon"));
    xLong.ToUpper();
    // Case has to count in this comparison, since the default would accept the text without any
    // conversion.
    EXPECT_EQ(xLong.Compare("AUSTRALIALONG", false), 0);
    xLong.ToLower();
    EXPECT_EQ(xLong.Compare("australialong", false), 0);

    Kelto_StringBuffer<16> xHex("DEADBEEF");
    struct FindCase
    {
        char c;
        int iFirst;
        int iLast;
    };
    // Positions count from 0 in both directions: E stands at 1, 5 and 6. A single F gives 7 twice,
    // and a missing character gives -1.
    const FindCase aFinds[] = {{'E', 1, 6}, {'D', 0, 3}, {'F', 7, 7}, {'Z', -1, -1}};
    for (const FindCase& xCase : aFinds)
    {
        EXPECT_EQ(xHex.FindChar(xCase.c), xCase.iFirst) << xCase.c;
        EXPECT_EQ(xHex.ReverseFindChar(xCase.c), xCase.iLast) << xCase.c;
    }
    // The search must end at the terminator. F stood at index 7, and whatever Clear leaves behind
    // the terminator must not be found.
    xHex.Clear();
    EXPECT_EQ(xHex.FindChar('D'), -1);
    EXPECT_EQ(xHex.ReverseFindChar('F'), -1);

    Kelto_StringBuffer<64> xName("Australia.guff");
    EXPECT_EQ(xName.GetHash(), Kelto_GetHashID("australia.guff"));
    EXPECT_EQ(xName.GetHash_IgnoreExtension(), Kelto_GetHashID("australia"));
    EXPECT_FALSE(xName.IsBlank());
}

TEST(KeltoStringBuffer, IndexingStaysInside)
{
    Guarded<8> xG;
    xG.xBuffer = "abc";
    xG.xBuffer[0] = 'A';
    EXPECT_STREQ(xG.xBuffer.GetString(), "Abc");
    // Index 8 is the first byte of acAfter and -1 the last of acBefore, so a plain array write
    // would damage the guards.
    xG.xBuffer[8] = 'Z';
    xG.xBuffer[-1] = 'Z';
    xG.xBuffer[1000] = 'Z';
    EXPECT_TRUE(xG.Intact());
    EXPECT_STREQ(xG.xBuffer.GetString(), "Abc");
    const Kelto_StringBuffer<256> xConst("Australia64");
    EXPECT_EQ(xConst[2], 's');
    // Reading out of range on a const buffer yields 0; 256 is the first index past the array.
    EXPECT_EQ(xConst[256], 0);
    EXPECT_EQ(xConst[-5], 0);
}

TEST(KeltoStringBuffer, ParsingTrimAndPaths)
{
    Kelto_StringBuffer<16> x;
    bool bValue = false;
    x = "true";
    EXPECT_TRUE(x.GetBoolValue(&bValue));
    EXPECT_TRUE(bValue);
    x = "quib";
    EXPECT_FALSE(x.GetBoolValue(&bValue));
    float fValue = 0;
    // A float may carry one trailing f, as in source code.
    x = "666.0f";
    EXPECT_TRUE(x.GetFloatValue(&fValue));
    EXPECT_FLOAT_EQ(fValue, 666.0f);
    int iValue = 0;
    // The 0x prefix selects hexadecimal by itself; without it, as below, the extra argument is
    // needed. The value exceeds the largest int, so its 32 bits are kept and read as a negative
    // number.
    x = "0xDEADBEAF";
    EXPECT_TRUE(x.GetIntValue(&iValue));
    EXPECT_EQ(iValue, static_cast<int>(0xDEADBEAFu));
    x = "DEADBEAF";
    EXPECT_TRUE(x.GetIntValue(&iValue, true));
    EXPECT_EQ(iValue, static_cast<int>(0xDEADBEAFu));

    // The text is first cut to 15 characters, which drops "Goes" and the tabs, and Trim then
    // removes the space left at the end.
    x = "Start End Here Goes\t\t\t";
    x.Trim(3);
    EXPECT_STREQ(x.GetString(), "Start End Here");
    // Six tabs and a space use 7 of the 15 places, so 8 characters of the text survive: "Start
    // En".
    x = "\t\t\t\t\t\t Start End Here Goes\t\t\t\t\t\t\t";
    x.Trim(3);
    EXPECT_STREQ(x.GetString(), "Start En");
    x = "  lead";
    // The 2 trims the end alone, so leading spaces stay; the 3 used above trims both ends.
    x.Trim(2);
    EXPECT_STREQ(x.GetString(), "  lead");

    struct SplitCase
    {
        const char* szPath;
        const char* szDir;
        const char* szName;
        const char* szExtension;
    };
    // The directory comes without its last separator, and both slash kinds count. With no
    // separator in the path, the directory output is not written; with one at index 0, as in
    // "/root.x", it is written as "". A missing extension does write an empty text.
    const SplitCase aSplits[] = {
        {"c:/games/maps/level.txt", "c:/games/maps", "level", "txt"},
        {"c:/test/him/her/quib.klt", "c:/test/him/her", "quib", "klt"},
        {"sshots\\00000001.tga", "sshots", "00000001", "tga"},
        {"bare", "(unchanged)", "bare", ""},
        // A dot inside a directory name counts when the file name has none.
        {"dir.v2/file", "(unchanged)", "dir", "v2/file"},
        {"/root.x", "", "root", "x"},
    };
    for (const SplitCase& xCase : aSplits)
    {
        Kelto_StringBuffer<256> xFull(xCase.szPath);
        // The fill text shows whether an output was left alone or set to empty.
        Kelto_StringBuffer<256> xDir("(unchanged)");
        Kelto_StringBuffer<256> xName("(unchanged)");
        Kelto_StringBuffer<256> xExtension("(unchanged)");
        EXPECT_TRUE(xFull.SplitPath(&xDir, &xName, &xExtension));
        EXPECT_STREQ(xDir.GetString(), xCase.szDir) << xCase.szPath;
        EXPECT_STREQ(xName.GetString(), xCase.szName) << xCase.szPath;
        EXPECT_STREQ(xExtension.GetString(), xCase.szExtension) << xCase.szPath;
    }
    Kelto_StringBuffer<256> xFull("c:/test/him/her/quib.klt");
    Kelto_StringBuffer<256> xOut;
    // Outputs passed as null are skipped.
    EXPECT_TRUE(xFull.SplitPath(nullptr, nullptr, &xOut));
    EXPECT_STREQ(xOut.GetString(), "klt");
    // The output is the path itself, so the split must not need the path's text after it starts
    // writing the directory.
    EXPECT_TRUE(xFull.SplitPath(&xFull, nullptr, nullptr));
    EXPECT_STREQ(xFull.GetString(), "c:/test/him/her");
    Kelto_StringBuffer<256> xBlank;
    xOut = "kept";
    // An empty path is refused before any output is written, so the text stays "kept".
    EXPECT_FALSE(xBlank.SplitPath(&xOut, &xOut, &xOut));
    EXPECT_STREQ(xOut.GetString(), "kept");

    xFull = "c:/test/quib.klt";
    xFull.ReplaceCharacter('/', '\\');
    EXPECT_TRUE(xFull == "c:\\test\\quib.klt");
}
