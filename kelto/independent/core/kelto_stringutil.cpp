/*
 * Measures, copies, compares, searches, splits, edits, parses and re-encodes zero-terminated text,
 * in an 8-bit and a 16-bit form. Much of the work sits in templates in the unnamed namespace, so
 * that both widths follow the same rules; the public functions test their text for null and then
 * hand it on. Edits are made in place in the caller's memory, and nothing here allocates. Both
 * UTF-8 directions go through one decoder and one encoder, which keeps the size queries in step
 * with the conversions. The one piece of shared state is the flag that quiets the asserts of
 * GetIntegralValue.
 */
#include "kelto/independent/core/kelto_stringutil.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>
#include <strings.h>
#include <type_traits>

#include "kelto/independent/debugging/kelto_assert.h"

// Duplicate, Duplicate_Wide, ReplaceRange and ReplaceFirst live in
// kelto_string.cpp: the memory reports recognise the blocks they allocate by
// that file name.

namespace Kelto_StringUtil
{
// While this is true, GetIntegralValue refuses negative hex, overflow and a signed value for an
// unsigned type with a plain false instead of an assert. A caller that probes doubtful text can
// set it around the call.
bool bSuppressAsserts = false;
}

namespace
{
// Classification and case in the default locale; the wide forms use the wide
// library functions.
inline bool IsSpaceChar(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool IsSpaceChar(Kelto_UnicodeChar c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
// The cast to unsigned char is required: a plain char may be negative, and the ctype functions are
// undefined for negative values other than EOF.
inline char LowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
inline Kelto_UnicodeChar LowerChar(Kelto_UnicodeChar c)
{
    // wint_t can be wider than a text unit. A lower-case form that does not fit 16 bits is dropped
    // and the unit stays as it was, rather than being cut to an unrelated character.
    wint_t xLower = std::towlower(static_cast<wint_t>(c));
    return xLower <= 0xFFFF ? static_cast<Kelto_UnicodeChar>(xLower) : c;
}
// Accepts ASCII digits alone, whatever the locale, because the parsers compute a digit's value as
// its distance from "0".
template <typename CHAR_TYPE>
inline bool IsDigitChar(CHAR_TYPE c)
{
    return c >= CHAR_TYPE('0') && c <= CHAR_TYPE('9');
}
// The value 0 to 15 of a hex digit, so "b" gives 1 + 10 = 11. The -1 for anything else is what
// ends the digit loops of the parsers.
template <typename CHAR_TYPE>
inline int HexDigitValue(CHAR_TYPE c)
{
    if (c >= CHAR_TYPE('0') && c <= CHAR_TYPE('9'))
        return static_cast<int>(c - CHAR_TYPE('0'));
    if (c >= CHAR_TYPE('a') && c <= CHAR_TYPE('f'))
        return static_cast<int>(c - CHAR_TYPE('a')) + 10;
    if (c >= CHAR_TYPE('A') && c <= CHAR_TYPE('F'))
        return static_cast<int>(c - CHAR_TYPE('A')) + 10;
    return -1;
}

// Needs a non-null text. The length is in units, not characters, and leaves out the terminator.
template <typename CHAR_TYPE>
u32 TextLength(const CHAR_TYPE* pxText)
{
    const CHAR_TYPE* pxEnd = pxText;
    while (*pxEnd)
        ++pxEnd;
    return static_cast<u32>(pxEnd - pxText);
}

// The capacity counts the terminator and must be at least 1, since the terminator is written even
// when nothing else fits. Copying "hello" into 4 places stores "hel" and returns 3.
template <typename CHAR_TYPE>
u32 CopyText(CHAR_TYPE* pxDest, const CHAR_TYPE* pxSource, u32 uDestLen)
{
    u32 i = 0;
    while (i + 1 < uDestLen && pxSource[i])
    {
        pxDest[i] = pxSource[i];
        ++i;
    }
    pxDest[i] = 0;
    return i;
}

// The capacity is that of the whole destination, not the room left in it. With "ab" in 5 places,
// appending "cdef" leaves 3 places for CopyText, which stores "cd" and its terminator, so the
// result is 2 + 2 = 4.
template <typename CHAR_TYPE>
u32 ConcatenateText(CHAR_TYPE* pxDest, const CHAR_TYPE* pxSource, u32 uDestLen)
{
    u32 uEnd = 0;
    while (uEnd < uDestLen && pxDest[uEnd])
        ++uEnd;
    // No terminator was found within the capacity. The destination is left untouched, and the full
    // capacity is returned, a value that a successful append cannot reach.
    if (uEnd == uDestLen)
        return uDestLen;
    return uEnd + CopyText(pxDest + uEnd, pxSource, uDestLen - uEnd);
}

// Orders by 16-bit unit, not by code point, and gives exactly -1, 0 or 1. A text that is the
// beginning of the other sorts first, because its terminator is lower than any other unit. Both
// texts must be non-null.
int CompareWideUnits(const Kelto_UnicodeChar* pxA, const Kelto_UnicodeChar* pxB, bool bCaseInsensitive)
{
    for (;; ++pxA, ++pxB)
    {
        Kelto_UnicodeChar a = bCaseInsensitive ? LowerChar(*pxA) : *pxA;
        Kelto_UnicodeChar b = bCaseInsensitive ? LowerChar(*pxB) : *pxB;
        if (a != b)
            return a < b ? -1 : 1;
        if (!a)
            return 0;
    }
}

// Tries the pattern at each start in turn. The offset is written on success only and counts units
// from the start of the text.
template <typename CHAR_TYPE>
bool ContainsText(const CHAR_TYPE* pxText, const CHAR_TYPE* pxPattern, int* piOffset, bool bCaseInsensitive)
{
    if (!pxText || !pxPattern)
        return false;
    // The case-insensitive search finds nothing in an empty text, not even an empty pattern. The
    // case-sensitive one goes on and finds an empty pattern at offset 0.
    if (bCaseInsensitive && !*pxText)
        return false;
    for (const CHAR_TYPE* pxStart = pxText;; ++pxStart)
    {
        const CHAR_TYPE* t = pxStart;
        const CHAR_TYPE* p = pxPattern;
        // Testing the text for its end as well keeps a pattern longer than the remaining text from
        // reading past the terminator.
        while (*p && *t && (bCaseInsensitive ? LowerChar(*t) == LowerChar(*p) : *t == *p))
        {
            ++t;
            ++p;
        }
        // This test has to come before the one for the end of the text, or an empty pattern would
        // not be found in an empty text.
        if (!*p)
        {
            if (piOffset)
                *piOffset = static_cast<int>(pxStart - pxText);
            return true;
        }
        if (!*pxStart)
            return false;
    }
}

// The terminator is not counted, so searching for 0 gives 0, as does a null text.
template <typename CHAR_TYPE>
u32 CountCharacter(const CHAR_TYPE* pxText, CHAR_TYPE cChar)
{
    if (!pxText)
        return 0;
    u32 uCount = 0;
    for (; *pxText; ++pxText)
        if (*pxText == cChar)
            ++uCount;
    return uCount;
}

// Both part outputs start at zero; one the caller did not ask for goes to
// the scratch words.
inline void StartPartOutputs(u32*& rpuStart, u32*& rpuLength, u32 (&auScratch)[2])
{
    // The pointers are taken by reference, so the redirection reaches the caller's own variables
    // and it can write through both without testing them again.
    if (!rpuStart)
        rpuStart = &auScratch[0];
    if (!rpuLength)
        rpuLength = &auScratch[1];
    *rpuStart = 0;
    *rpuLength = 0;
}

// Callers of the narrow form rely on there being no part after a trailing
// separator (nor in empty text); the wide form gives an empty part there.
template <typename CHAR_TYPE>
bool FindCharSeparatedPart(const CHAR_TYPE* pxString, CHAR_TYPE cSeparator, u32 uIndex, u32* puStart,
                           u32* puLength, bool bEmptyPartAtEnd)
{
    // Has to live in this function, since the part pointers may refer to it until the return.
    u32 auUnused[2];
    StartPartOutputs(puStart, puLength, auUnused);
    if (!pxString)
        return false;
    // Skips as many separators as the index says; the loop's increment then steps from the
    // separator onto the first unit of the next part. In "a,b,c" index 2 ends at offset 4 with
    // length 1. An index beyond the last part gives false with both outputs at zero.
    const CHAR_TYPE* pxPart = pxString;
    for (; uIndex; ++pxPart)
    {
        if (!*pxPart)
            return false;
        if (*pxPart == cSeparator)
            --uIndex;
    }
    // For "a," and index 1 the narrow form returns false here, while the wide form returns true
    // with start 2 and length 0. An empty part between two separators is found by both.
    if (!*pxPart && !bEmptyPartAtEnd)
        return false;
    const CHAR_TYPE* pxEnd = pxPart;
    while (*pxEnd && *pxEnd != cSeparator)
        ++pxEnd;
    *puStart = static_cast<u32>(pxPart - pxString);
    *puLength = static_cast<u32>(pxEnd - pxPart);
    return true;
}

// Changes nothing and returns a place inside the given text. That text is not cut at the trimmed
// end, so the caller must use the length. With neither flag set the whole text comes back.
template <typename CHAR_TYPE>
const CHAR_TYPE* FindTrimmedText(const CHAR_TYPE* pxText, u32 uFlags, u32* puLength)
{
    if (!pxText)
    {
        if (puLength)
            *puLength = 0;
        return nullptr;
    }
    const CHAR_TYPE* pxStart = pxText;
    if (uFlags & Kelto_StringUtil::TRIM_LEADING)
        while (*pxStart && IsSpaceChar(*pxStart))
            ++pxStart;
    const CHAR_TYPE* pxEnd = pxStart + TextLength(pxStart);
    // Stopping at pxStart matters for a text of blanks alone: it shrinks to length 0 instead of
    // running back before its beginning.
    if (uFlags & Kelto_StringUtil::TRIM_TRAILING)
        while (pxEnd > pxStart && IsSpaceChar(pxEnd[-1]))
            --pxEnd;
    if (puLength)
        *puLength = static_cast<u32>(pxEnd - pxStart);
    return pxStart;
}

// The text is not moved: the result points behind the skipped blanks, so " ab " gives a pointer
// one unit in, reading "ab". The owner must keep the original pointer if it has to release the
// memory.
template <typename CHAR_TYPE>
CHAR_TYPE* TrimText(CHAR_TYPE* pxText, u32 uFlags)
{
    u32 uLength = 0;
    CHAR_TYPE* pxStart = const_cast<CHAR_TYPE*>(FindTrimmedText<CHAR_TYPE>(pxText, uFlags, &uLength));
    if (pxStart)
        pxStart[uLength] = 0;
    return pxStart;
}

// Takes off one pair of quotes, and only when they enclose the text with no further quote between
// them. A quoted abc has length 5 and gives start 1 and length 3; two quoted words side by side
// stay as they are.
template <typename CHAR_TYPE>
const CHAR_TYPE* FindUnquotedText(const CHAR_TYPE* pxText, u32* puLength)
{
    if (!pxText)
    {
        if (puLength)
            *puLength = 0;
        return nullptr;
    }
    u32 uLength = TextLength(pxText);
    const CHAR_TYPE cQuote = CHAR_TYPE('"');
    // The minimum of 2 keeps a single quote character from counting as both the opening and the
    // closing one.
    if (uLength >= 2 && pxText[0] == cQuote && pxText[uLength - 1] == cQuote)
    {
        bool bInnerQuote = false;
        for (u32 i = 1; i + 1 < uLength; ++i)
            bInnerQuote |= (pxText[i] == cQuote);
        if (!bInnerQuote)
        {
            if (puLength)
                *puLength = uLength - 2;
            return pxText + 1;
        }
    }
    if (puLength)
        *puLength = uLength;
    return pxText;
}

template <typename CHAR_TYPE>
CHAR_TYPE* StripQuotesText(CHAR_TYPE* pxText)
{
    u32 uLength = 0;
    CHAR_TYPE* pxStart = const_cast<CHAR_TYPE*>(FindUnquotedText<CHAR_TYPE>(pxText, &uLength));
    // The terminator goes over the closing quote. Without a pair the pointer is unchanged and
    // nothing is written.
    if (pxStart && pxStart != pxText)
        pxStart[uLength] = 0;
    return pxStart;
}

template <typename CHAR_TYPE>
const CHAR_TYPE* SkipSpace(const CHAR_TYPE* pxText)
{
    while (*pxText && IsSpaceChar(*pxText))
        ++pxText;
    return pxText;
}

// A number may be followed by the end of the text or by a blank, and what comes after the blank is
// not looked at: "12 apples" reads as 12, while "12px" is refused.
template <typename CHAR_TYPE>
inline bool EndsNumber(CHAR_TYPE c)
{
    return !c || IsSpaceChar(c);
}

// Reads an optional sign, digits, an optional "." with digits and an optional "f". The decimal
// sign is "." in any locale, and there is no exponent, so "1e5" is refused at the "e". The output
// is written on success only.
template <typename CHAR_TYPE>
bool ParseFloat(const CHAR_TYPE* pxText, float* pfValue)
{
    if (!*pxText)
        return false;
    const CHAR_TYPE* p = SkipSpace(pxText);
    bool bNegative = false;
    // Either sign is consumed here, but only a minus sets the flag.
    if (*p == CHAR_TYPE('-') || *p == CHAR_TYPE('+'))
        bNegative = (*p++ == CHAR_TYPE('-'));
    if (!IsDigitChar(*p) && *p != CHAR_TYPE('.'))
        return false;
    float fValue = 0.0f;
    for (; IsDigitChar(*p); ++p)
        fValue = fValue * 10.0f + static_cast<float>(*p - CHAR_TYPE('0'));
    if (*p == CHAR_TYPE('.'))
    {
        // The weight falls to a tenth with each digit: "-2.5f" builds 2, adds 5 * 0.1, skips the
        // "f" and is negated at the end to -2.5.
        float fFactor = 0.1f;
        for (++p; IsDigitChar(*p); ++p)
        {
            fValue = fValue + static_cast<float>(*p - CHAR_TYPE('0')) * fFactor;
            fFactor = fFactor * 0.1f;
        }
    }
    if (*p == CHAR_TYPE('f'))
        ++p;
    if (!EndsNumber(*p))
        return false;
    // A run of digits too long for a float is refused rather than stored as infinity.
    if (!std::isfinite(fValue))
        return false;
    *pfValue = bNegative ? -fValue : fValue;
    return true;
}

// Reads decimal or hexadecimal text into an int and writes the output on success only. A "0x"
// prefix selects hexadecimal even if the caller did not ask for it. Decimal text with a leading
// zero, such as "010", is refused, though "0" itself is fine; with bHex set, "010" is 16.
template <typename CHAR_TYPE>
bool ParseInt(const CHAR_TYPE* pxText, int* piValue, bool bHex)
{
    if (!*pxText)
        return false;
    const CHAR_TYPE* p = SkipSpace(pxText);
    bool bNegative = false;
    if (*p == CHAR_TYPE('-') || *p == CHAR_TYPE('+'))
        bNegative = (*p++ == CHAR_TYPE('-'));
    if (p[0] == CHAR_TYPE('0') && (p[1] == CHAR_TYPE('x') || p[1] == CHAR_TYPE('X')))
    {
        bHex = true;
        p += 2;
    }
    else if (!bHex && p[0] == CHAR_TYPE('0') && IsDigitChar(p[1]))
        return false;

    // Hexadecimal text is a 32-bit pattern (0xDEADBEEF is valid); decimal text
    // must fit an int. Anything larger is refused instead of wrapping.
    u64 uMagnitude = 0;
    // Tells "no digits" from "value zero": a lone "-" or "0x" leaves this at 0 and is refused
    // below.
    u32 uNumDigits = 0;
    if (bHex)
    {
        // The limit is tested after each digit. The value is at most 0xFFFFFFFF before the
        // multiplication, so the 64-bit sum cannot overflow, and leading zeros cost nothing.
        for (int iDigit; (iDigit = HexDigitValue(*p)) >= 0; ++p, ++uNumDigits)
        {
            uMagnitude = uMagnitude * 16u + static_cast<u64>(iDigit);
            if (uMagnitude > 0xFFFFFFFFull)
                return false;
        }
    }
    else
    {
        // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
        const u64 uLimit = bNegative ? 0x80000000ull : 0x7FFFFFFFull;
        for (; IsDigitChar(*p); ++p, ++uNumDigits)
        {
            uMagnitude = uMagnitude * 10u + static_cast<u64>(*p - CHAR_TYPE('0'));
            if (uMagnitude > uLimit)
                return false;
        }
    }
    if (!uNumDigits || !EndsNumber(*p))
        return false;
    // The sign is applied in unsigned arithmetic, where wrapping is defined. For the lowest int, 0
    // - 0x80000000 gives 0x80000000 again, the right bit pattern, whereas negating it as an int
    // would overflow.
    u32 uBits = static_cast<u32>(uMagnitude);
    if (bNegative)
        uBits = 0u - uBits;
    *piValue = static_cast<int>(uBits);
    return true;
}

// Compares the whole text with an ASCII word; anything left over, even a trailing blank, makes
// them differ.
template <typename CHAR_TYPE>
bool EqualsAsciiNoCase(const CHAR_TYPE* pxText, const char* szWord)
{
    for (; *szWord; ++pxText, ++szWord)
    {
        // Non-ASCII units must go before the casts below. U+0131 cut to a byte is 0x31, the digit
        // "1", and would otherwise pass for it. A negative char becomes a huge u32 and is refused
        // too.
        if (!*pxText || static_cast<u32>(*pxText) > 0x7F)
            return false;
        if (std::tolower(static_cast<unsigned char>(*pxText)) != std::tolower(static_cast<unsigned char>(*szWord)))
            return false;
    }
    return *pxText == 0;
}

// Leading blanks are skipped but trailing ones are not allowed, unlike with numbers. Only "1",
// "true", "0" and "false" in any case are understood; for other text the output is left alone.
template <typename CHAR_TYPE>
bool ParseBool(const CHAR_TYPE* pxText, bool* pbValue)
{
    if (!*pxText)
        return false;
    const CHAR_TYPE* p = SkipSpace(pxText);
    if (EqualsAsciiNoCase(p, "1") || EqualsAsciiNoCase(p, "true"))
    {
        *pbValue = true;
        return true;
    }
    if (EqualsAsciiNoCase(p, "0") || EqualsAsciiNoCase(p, "false"))
    {
        *pbValue = false;
        return true;
    }
    return false;
}

const Kelto_UnicodeChar REPLACEMENT_CHARACTER = 0xFFFD;

// One step of UTF-8 decoding. Returns the bytes consumed (0: the text ends)
// and the units produced (1 or 2).
// UTF-8 comes from outside (terminal, files, names), so what is not UTF-8 is
// not a programming error: a stray continuation byte, an overlong form (which
// could pass "/" as 0xC0 0xAF past a check), a surrogate, a code point beyond
// 0x10FFFF or a broken sequence each become one U+FFFD, and *pbValid false.
u32 DecodeUTF8(const char* pcSource, Kelto_UnicodeChar* pxUnits, u32* puNumUnits, bool* pbValid = nullptr)
{
    // Bytes are read as unsigned, because a plain char of 0x80 or more may be negative and would
    // fail the range tests below.
    const u8* pucByte = reinterpret_cast<const u8*>(pcSource);
    const u8 ucLead = pucByte[0];
    *puNumUnits = 1;
    // The unit count is already 1 at this point and no unit was written, so callers must test for
    // 0 bytes before they use the units.
    if (!ucLead)
        return 0;
    if (ucLead < 0x80)
    {
        pxUnits[0] = ucLead;
        return 1;
    }
    // Shared exit for bad input, told how many bytes to skip. The flag is set to false and not
    // back to true, so one flag can collect the verdict over a whole text.
    auto Refuse = [&](u32 uConsumed) {
        pxUnits[0] = REPLACEMENT_CHARACTER;
        if (pbValid)
            *pbValid = false;
        return uConsumed;
    };
    // 0x80 to 0xBF continue a character and cannot start one, and leads from 0xF8 do not exist in
    // UTF-8. Skipping one byte lets decoding find the next lead.
    if (ucLead < 0xC0 || ucLead >= 0xF8)
        return Refuse(1);
    u32 uNumBytes;
    u32 uCodePoint;
    // The lead byte tells the length and holds the top bits of the code point: 5, 4 or 3 of them.
    // Leads 0xF5 to 0xF7 get through here and fail the 0x10FFFF test, since 0xF5 already stands
    // for at least 0x140000.
    if (ucLead < 0xE0)
    {
        uNumBytes = 2;
        uCodePoint = ucLead & 0x1Fu;
    }
    else if (ucLead < 0xF0)
    {
        uNumBytes = 3;
        uCodePoint = ucLead & 0x0Fu;
    }
    else
    {
        uNumBytes = 4;
        uCodePoint = ucLead & 0x07u;
    }
    // Each continuation byte is looked at only after the one before it was
    // not the terminator, so a truncated sequence never reads past the end.
    for (u32 i = 1; i < uNumBytes; ++i)
    {
        // Broken or cut short by the end of the text: one replacement, then
        // decoding resumes at this byte (or ends at the terminator).
        const u8 ucNext = pucByte[i];
        if ((ucNext & 0xC0u) != 0x80u)
            return Refuse(i);
        // Six bits come from each continuation byte. For E2 82 AC the value goes from 0x2 to 0x82
        // to 0x20AC, the euro sign.
        uCodePoint = (uCodePoint << 6) | (ucNext & 0x3Fu);
    }
    // The smallest code point that needs each length, indexed by the number of bytes. C0 AF
    // decodes to 0x2F, below the 0x80 for two bytes, and is refused as overlong.
    static const u32 s_auSmallest[5] = {0, 0, 0x80u, 0x800u, 0x10000u};
    if (uCodePoint < s_auSmallest[uNumBytes] || (uCodePoint >= 0xD800u && uCodePoint <= 0xDFFFu) ||
        uCodePoint > 0x10FFFFu)
        return Refuse(uNumBytes);
    if (uNumBytes == 4)
    {
        // Beyond 16 bits a surrogate pair is needed. After the subtraction at most 20 bits remain,
        // ten for each half: U+1F600 leaves 0xF600 and gives 0xD83D and 0xDE00.
        uCodePoint -= 0x10000u;
        pxUnits[0] = static_cast<Kelto_UnicodeChar>(0xD800u | (uCodePoint >> 10));
        pxUnits[1] = static_cast<Kelto_UnicodeChar>(0xDC00u | (uCodePoint & 0x3FFu));
        *puNumUnits = 2;
        return 4;
    }
    pxUnits[0] = static_cast<Kelto_UnicodeChar>(uCodePoint);
    return uNumBytes;
}

inline bool IsHighSurrogate(Kelto_UnicodeChar c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(Kelto_UnicodeChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Bytes of the UTF-8 form of the character at the text, and the units it takes.
u32 EncodeUTF8(const Kelto_UnicodeChar* pxText, u8* pucBytes, u32* puNumUnits)
{
    // The byte array must have room for 4. Callers stop at the terminator and then advance by the
    // unit count, which is 2 for a surrogate pair.
    const u32 c = *pxText;
    *puNumUnits = 1;
    if (c < 0x80)
    {
        pucBytes[0] = static_cast<u8>(c);
        return 1;
    }
    if (c < 0x800)
    {
        pucBytes[0] = static_cast<u8>(0xC0 | (c >> 6));
        pucBytes[1] = static_cast<u8>(0x80 | (c & 0x3F));
        return 2;
    }
    // Must come before the three-byte form, which would otherwise encode the halves one by one.
    // Reading the second unit is in bounds, because the first is not the terminator.
    if (IsHighSurrogate(pxText[0]) && IsLowSurrogate(pxText[1]))
    {
        // The reverse of the split in DecodeUTF8: 0xD83D and 0xDE00 join to 0xF600, and adding
        // 0x10000 gives U+1F600.
        const u32 uCodePoint = 0x10000u + (((c & 0x3FFu) << 10) | (pxText[1] & 0x3FFu));
        pucBytes[0] = static_cast<u8>(0xF0 | (uCodePoint >> 18));
        pucBytes[1] = static_cast<u8>(0x80 | ((uCodePoint >> 12) & 0x3F));
        pucBytes[2] = static_cast<u8>(0x80 | ((uCodePoint >> 6) & 0x3F));
        pucBytes[3] = static_cast<u8>(0x80 | (uCodePoint & 0x3F));
        *puNumUnits = 2;
        return 4;
    }
    // Four, six and six bits: 0x20AC becomes E2 82 AC.
    pucBytes[0] = static_cast<u8>(0xE0 | (c >> 12));
    pucBytes[1] = static_cast<u8>(0x80 | ((c >> 6) & 0x3F));
    pucBytes[2] = static_cast<u8>(0x80 | (c & 0x3F));
    return 3;
}
} // namespace

namespace Kelto_StringUtil
{
u32 Length(const char* szText) { return szText ? static_cast<u32>(std::strlen(szText)) : 0; }
u32 Length_Wide(const Kelto_UnicodeChar* wszText) { return wszText ? TextLength(wszText) : 0; }

// Cuts the source to the capacity, terminator included, and returns the number of characters
// stored. With an invalid argument the destination is not written at all, so it is not even
// emptied.
u32 Copy(char* szDest, const char* szSource, u32 uDestLen)
{
    if (!szDest || !szSource || !uDestLen)
    {
        KELTO_ASSERT(szDest && szSource && uDestLen, "invalid arguments");
        return 0;
    }
    return CopyText(szDest, szSource, uDestLen);
}

u32 Copy_Wide(Kelto_UnicodeChar* wszDest, const Kelto_UnicodeChar* wszSource, u32 uDestLen)
{
    if (!wszDest || !wszSource || !uDestLen)
    {
        KELTO_ASSERT(wszDest && wszSource && uDestLen, "invalid arguments");
        return 0;
    }
    return CopyText(wszDest, wszSource, uDestLen);
}

// A result equal to uDestLen means that the destination had no terminator within its capacity and
// nothing was appended.
u32 Concatenate(char* szDest, const char* szSource, u32 uDestLen)
{
    KELTO_ASSERT(szDest && szSource && uDestLen, "invalid arguments");
    if (!szDest || !szSource || !uDestLen)
        return 0;
    return ConcatenateText(szDest, szSource, uDestLen);
}

u32 Concatenate_Wide(Kelto_UnicodeChar* wszDest, const Kelto_UnicodeChar* wszSource, u32 uDestLen)
{
    KELTO_ASSERT(wszDest && wszSource && uDestLen, "invalid arguments");
    if (!wszDest || !wszSource || !uDestLen)
        return 0;
    return ConcatenateText(wszDest, wszSource, uDestLen);
}

// Null and empty are equal to each other, and both are dealt with before the library calls, which
// need real texts. Only the sign of the result has a meaning here, while the wide form returns -1,
// 0 or 1.
int Compare(const char* szA, const char* szB, bool bCaseInsensitive)
{
    if (szA && *szA)
    {
        if (!szB || !*szB)
            return 1;
        return bCaseInsensitive ? strcasecmp(szA, szB) : std::strcmp(szA, szB);
    }
    return (szB && *szB) ? -1 : 0;
}

int Compare(const Kelto_UnicodeChar* wszA, const Kelto_UnicodeChar* wszB, bool bCaseInsensitive)
{
    if (wszA && *wszA)
    {
        if (!wszB || !*wszB)
            return 1;
        return CompareWideUnits(wszA, wszB, bCaseInsensitive);
    }
    return (wszB && *wszB) ? -1 : 0;
}

// No length test is needed: where the text ends first, its terminator differs from the prefix
// character and the loop stops. An empty prefix matches any non-null text.
bool StartsWith(const char* szText, const char* szPrefix, bool bCaseInsensitive)
{
    if (!szText || !szPrefix)
        return false;
    for (; *szPrefix; ++szText, ++szPrefix)
    {
        char a = *szText;
        char b = *szPrefix;
        if (bCaseInsensitive)
        {
            a = LowerChar(a);
            b = LowerChar(b);
        }
        if (a != b)
            return false;
    }
    return true;
}

bool EndsWith(const char* szText, const char* szSuffix, bool bCaseInsensitive)
{
    if (!szText || !szSuffix)
        return false;
    const std::size_t uTextLen = std::strlen(szText);
    const std::size_t uSuffixLen = std::strlen(szSuffix);
    // Has to come before the subtraction below, which would otherwise wrap and point outside the
    // text. For "file.TGA" and ".tga" the tail starts at 8 - 4 = 4.
    if (uSuffixLen > uTextLen)
        return false;
    const char* szTail = szText + (uTextLen - uSuffixLen);
    return (bCaseInsensitive ? strcasecmp(szTail, szSuffix) : std::strcmp(szTail, szSuffix)) == 0;
}

// Case-sensitive, and an empty pattern is found at offset 0, even in an empty text. The offset is
// left alone when nothing is found.
bool Contains(const char* szText, const char* szPattern, int* piOffset)
{
    if (!szText || !szPattern)
        return false;
    const char* pcFound = std::strstr(szText, szPattern);
    if (!pcFound)
        return false;
    if (piOffset)
        *piOffset = static_cast<int>(pcFound - szText);
    return true;
}

bool Contains(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPattern, int* piOffset)
{
    return ContainsText(wszText, wszPattern, piOffset, false);
}

bool Contains_CaseInsensitive(const char* szText, const char* szPattern, int* piOffset)
{
    return ContainsText(szText, szPattern, piOffset, true);
}

bool Contains_CaseInsensitive(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPattern, int* piOffset)
{
    return ContainsText(wszText, wszPattern, piOffset, true);
}

// The whole text must fit the pattern, where "*" stands for any run, even an empty one, and "?"
// for exactly one byte, so a multi-byte UTF-8 character needs several. There is no way to escape
// either sign.
bool MatchesWildcard(const char* szText, const char* szPattern, bool bCaseInsensitive)
{
    if (!szText || !szPattern)
        return false;
    for (;;)
    {
        // Takes the literal stretch up to the next wildcard and compares it in one go.
        std::size_t uRun = 0;
        while (szPattern[uRun] && szPattern[uRun] != '*' && szPattern[uRun] != '?')
            ++uRun;
        if (uRun)
        {
            // Stops at the first difference, so never past the text's terminator.
            if ((bCaseInsensitive ? strncasecmp(szText, szPattern, uRun) : std::strncmp(szText, szPattern, uRun)) != 0)
                return false;
            szText += uRun;
            szPattern += uRun;
        }
        if (!*szPattern)
            return !*szText;
        if (*szPattern == '?')
        {
            if (!*szText)
                return false;
            ++szText;
            ++szPattern;
            continue;
        }
        // Stars in a row mean the same as one. Joining them saves a level of recursion, with its
        // own scan of the text, for each extra star.
        while (*szPattern == '*')
            ++szPattern;
        // Tries the rest of the pattern at each remaining place, the terminator included; matching
        // before testing for the end is what lets "abc*" fit "abc". For "foo.tga" and "*.tga" the
        // tries at 0, 1 and 2 fail and the one at 3 succeeds. Each further group of stars nests
        // another such scan, so the cost grows quickly with their number.
        for (;; ++szText)
        {
            if (MatchesWildcard(szText, szPattern, bCaseInsensitive))
                return true;
            if (!*szText)
                return false;
        }
    }
}

u32 CountInstancesOfCharacter(const char* szText, char cChar) { return CountCharacter(szText, cChar); }
u32 CountInstancesOfCharacter(const Kelto_UnicodeChar* wszText, Kelto_UnicodeChar cChar)
{
    return CountCharacter(wszText, cChar);
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". An empty pattern must be
// refused, because the search would find it again at the same place without end.
u32 CountInstancesOfString(const char* szText, const char* szPattern)
{
    if (!szText || !szPattern || !*szPattern)
        return 0;
    const std::size_t uPatternLen = std::strlen(szPattern);
    u32 uCount = 0;
    for (const char* pcFound = std::strstr(szText, szPattern); pcFound;
         pcFound = std::strstr(pcFound + uPatternLen, szPattern))
        ++uCount;
    return uCount;
}

// Splits at a separator of several characters, of which the first uSeparatorLen are used. Unlike
// the narrow single-character form, it yields an empty last part after a trailing separator.
bool FindStringPartByIndex(const char* szString, const char* szSeparator, u32 uSeparatorLen, u32 uIndex,
                           u32* puStart, u32* puLength)
{
    u32 auUnused[2];
    StartPartOutputs(puStart, puLength, auUnused);
    KELTO_ASSERT(szString != NULL, "FindStringPartByIndex called with NULL szString");
    KELTO_ASSERT(szSeparator != NULL, "FindStringPartByIndex called with NULL szSeparator");
    KELTO_ASSERT(uSeparatorLen > 0, "FindStringPartByIndex called with 0 length separator");
    if (!szString || !szSeparator || !uSeparatorLen)
        return false;
    const u32 uLength = static_cast<u32>(std::strlen(szString));
    // A text too short to hold the separator is one single part, so index 0 gives all of it, even
    // when it is empty.
    if (uLength < uSeparatorLen)
    {
        if (uIndex)
            return false;
        *puLength = uLength;
        return true;
    }
    // Offset of the next full match at or after uFrom, or uLength when none.
    auto FindSeparator = [&](u32 uFrom) -> u32 {
        // The bound keeps the comparison inside the text. A real match lies at least one separator
        // before the end, so uLength is free to mean "none".
        for (u32 uOffset = uFrom; uOffset + uSeparatorLen <= uLength; ++uOffset)
            if (std::memcmp(szString + uOffset, szSeparator, uSeparatorLen) == 0)
                return uOffset;
        return uLength;
    };
    // For "a::b::c" and index 2 the matches at 1 and 4 move the start to 3 and then 6, and the
    // part has length 7 - 6 = 1.
    u32 uPartStart = 0;
    for (; uIndex; --uIndex)
    {
        const u32 uMatch = FindSeparator(uPartStart);
        if (uMatch == uLength)
            return false;
        uPartStart = uMatch + uSeparatorLen;
    }
    *puStart = uPartStart;
    *puLength = FindSeparator(uPartStart) - uPartStart;
    return true;
}

bool FindStringPartByIndex(const char* szString, char cSeparator, u32 uIndex, u32* puStart, u32* puLength)
{
    KELTO_ASSERT(szString != NULL, "Invalid string");
    return FindCharSeparatedPart(szString, cSeparator, uIndex, puStart, puLength, false);
}

bool FindStringPartByIndex(const Kelto_UnicodeChar* wszString, Kelto_UnicodeChar cSeparator, u32 uIndex,
                           u32* puStart, u32* puLength)
{
    KELTO_ASSERT(wszString != NULL, "Invalid string");
    return FindCharSeparatedPart(wszString, cSeparator, uIndex, puStart, puLength, true);
}

// Works byte by byte in the current locale, so the length stays the same and a multi-byte
// character is not treated as one letter.
void ToLower(char* szText)
{
    if (!szText)
        return;
    for (; *szText; ++szText)
        if (std::isupper(static_cast<unsigned char>(*szText)))
            *szText = LowerChar(*szText);
}

void ToUpper(char* szText)
{
    if (!szText)
        return;
    for (; *szText; ++szText)
        if (std::islower(static_cast<unsigned char>(*szText)))
            *szText = static_cast<char>(std::toupper(static_cast<unsigned char>(*szText)));
}

void Reverse(char* szText)
{
    if (!szText)
        return;
    char* pcEnd = szText + std::strlen(szText);
    // pcEnd lies one behind the part still to be swapped. "abcd" swaps the outer pair, then the
    // inner one, and stops with nothing between; an odd middle character stays in place. An empty
    // text does not enter the loop.
    while (pcEnd - szText > 1)
    {
        --pcEnd;
        const char c = *szText;
        *szText++ = *pcEnd;
        *pcEnd = c;
    }
}

void ReplaceCharacter(char* szText, char cFind, char cReplace)
{
    if (!szText)
        return;
    // The step to the next character comes before the end test, so the loop carries on behind a
    // place just replaced. A replacement of 0 therefore splits the text at each hit instead of
    // ending the loop.
    for (; *szText; ++szText)
        if (*szText == cFind)
            *szText = cReplace;
}

// Returns the length the text had on entry, not the number of replacements.
u32 ReplaceCharacter(Kelto_UnicodeChar* wszText, Kelto_UnicodeChar cFind, Kelto_UnicodeChar cReplace)
{
    if (!wszText)
        return 0;
    u32 uLength = 0;
    for (; wszText[uLength]; ++uLength)
        if (wszText[uLength] == cFind)
            wszText[uLength] = cReplace;
    return uLength;
}

char* Trim(char* szText, u32 uFlags) { return TrimText(szText, uFlags); }
Kelto_UnicodeChar* Trim(Kelto_UnicodeChar* wszText, u32 uFlags) { return TrimText(wszText, uFlags); }
const char* FindTrimmed(const char* szText, u32 uFlags, u32* puLength)
{
    return FindTrimmedText(szText, uFlags, puLength);
}
const Kelto_UnicodeChar* FindTrimmed(const Kelto_UnicodeChar* wszText, u32 uFlags, u32* puLength)
{
    return FindTrimmedText(wszText, uFlags, puLength);
}
char* StripQuotes(char* szText) { return StripQuotesText(szText); }
Kelto_UnicodeChar* StripQuotes(Kelto_UnicodeChar* wszText) { return StripQuotesText(wszText); }
const char* FindUnquoted(const char* szText, u32* puLength) { return FindUnquotedText(szText, puLength); }
const Kelto_UnicodeChar* FindUnquoted(const Kelto_UnicodeChar* wszText, u32* puLength)
{
    return FindUnquotedText(wszText, puLength);
}

// The last "." counts, so "pack.tar.gz" becomes "pack.tar".
bool RemoveExtension(char* szText)
{
    if (!szText)
        return false;
    char* pcDot = std::strrchr(szText, '.');
    if (!pcDot)
        return false;
    *pcDot = 0;
    return true;
}

// The dot is kept, so the new extension is given without one. uBufferLen is the size of the whole
// buffer; an extension that does not fit is cut and the result is still true.
bool ReplaceExtension(char* szText, const char* szNewExtension, u32 uBufferLen)
{
    if (!szText || !szNewExtension)
        return false;
    char* pcDot = std::strrchr(szText, '.');
    if (!pcDot)
        return false;
    const std::size_t uOffset = static_cast<std::size_t>(pcDot + 1 - szText);
    // Leaves CopyText at least the one place it needs for the terminator and keeps the subtraction
    // below from wrapping. For "icon.png" in 16 bytes the offset is 5 and 11 places remain.
    if (uOffset >= uBufferLen)
        return false;
    CopyText(pcDot + 1, szNewExtension, static_cast<u32>(uBufferLen - uOffset));
    return true;
}

bool StripPath(char* szText)
{
    if (!szText)
        return false;
    char* pcSeparator = nullptr;
    for (char* pc = szText; *pc; ++pc)
        if (*pc == '/' || *pc == '\\')
            pcSeparator = pc;
    if (!pcSeparator)
        return false;
    // The two ranges can overlap, which memcpy does not allow. The extra 1 moves the terminator
    // along, so a path that ends in a separator becomes an empty text.
    std::memmove(szText, pcSeparator + 1, std::strlen(pcSeparator + 1) + 1);
    return true;
}

bool GetFloatValue(const char* szToConvert, float* pfValue)
{
    KELTO_ASSERT(szToConvert, "");
    return szToConvert && ParseFloat(szToConvert, pfValue);
}

bool GetFloatValue(const Kelto_UnicodeChar* szToConvert, float* pfValue)
{
    KELTO_ASSERT(szToConvert, "");
    return szToConvert && ParseFloat(szToConvert, pfValue);
}

bool GetIntValue(const char* szToConvert, int* piValue, bool bHex)
{
    KELTO_ASSERT(szToConvert, "");
    return szToConvert && ParseInt(szToConvert, piValue, bHex);
}

bool GetIntValue(const Kelto_UnicodeChar* szToConvert, int* piValue, bool bHex)
{
    KELTO_ASSERT(szToConvert, "");
    return szToConvert && ParseInt(szToConvert, piValue, bHex);
}

bool GetBoolValue(const char* szToConvert, bool* pbValue)
{
    KELTO_ASSERT(szToConvert, "");
    return szToConvert && ParseBool(szToConvert, pbValue);
}

bool GetBoolValue(const Kelto_UnicodeChar* szToConvert, bool* pbValue)
{
    KELTO_ASSERT(szToConvert, "");
    return szToConvert && ParseBool(szToConvert, pbValue);
}

// Follows ParseInt in its handling of blanks, signs, prefixes and leading zeros, but takes its
// limits from the target type and refuses a minus sign in front of hex digits.
template <typename T>
bool GetIntegralValue(const char* szToConvert, T* piValue, bool bHex)
{
    // Computing in the unsigned twin of the type keeps wrapping and the final sign change defined.
    typedef typename std::make_unsigned<T>::type UNSIGNED_T;
    if (!szToConvert || !*szToConvert)
        return false;
    const char* p = SkipSpace(szToConvert);
    char sign = 0;
    if (*p == '-' || *p == '+')
        sign = *p++;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        bHex = true;
        p += 2;
    }
    else if (!bHex && p[0] == '0' && IsDigitChar(p[1]))
    {
        KELTO_ASSERT(false, "Octal values are not supported");
        return false;
    }

    UNSIGNED_T uMagnitude = 0;
    u32 uNumDigits = 0;
    if (bHex)
    {
        if (sign == '-')
        {
            KELTO_ASSERT(bSuppressAsserts, "not supported");
            return false;
        }
        // Hex text is a bit pattern: a signed type keeps the low bits of its
        // width (so 0xffffff80 is -128 for 8 bits), an unsigned type must hold
        // the whole value.
        const UNSIGNED_T uMaxBeforeShift = std::numeric_limits<UNSIGNED_T>::max() >> 4;
        for (int iDigit; (iDigit = HexDigitValue(*p)) >= 0; ++p, ++uNumDigits)
        {
            // Shifting is lossless only while the top four bits are clear. For u8 the bound is
            // 0x0F: "0xFF" passes, while "0x100" has reached 0x10 when its last digit comes and is
            // refused.
            if (std::is_unsigned<T>::value && uMagnitude > uMaxBeforeShift)
            {
                KELTO_ASSERTF(bSuppressAsserts, "overflow reading hex value %s into unsigned type", szToConvert);
                return false;
            }
            // Types narrower than int are widened for the shift, so the cast back is what drops
            // the bits above the type's width.
            uMagnitude = static_cast<UNSIGNED_T>((uMagnitude << 4) | static_cast<UNSIGNED_T>(iDigit));
        }
    }
    else
    {
        // For s8 the limit is 127, or 128 behind a minus sign.
        UNSIGNED_T uLimit = static_cast<UNSIGNED_T>(std::numeric_limits<T>::max());
        if (std::is_signed<T>::value && sign == '-')
            uLimit = static_cast<UNSIGNED_T>(uLimit + 1u);
        for (; IsDigitChar(*p); ++p, ++uNumDigits)
        {
            const UNSIGNED_T uDigit = static_cast<UNSIGNED_T>(*p - '0');
            // Tested before the multiplication, since a u64 has no wider type in which to notice
            // the overflow. For s8, "127" arrives with 12 against (127 - 7) / 10 = 12 and passes;
            // "128" has 12 against 11 and is refused.
            if (uMagnitude > static_cast<UNSIGNED_T>((uLimit - uDigit) / 10u))
            {
                KELTO_ASSERTF(bSuppressAsserts, "Overflow trying to convert string (%s), value too large", szToConvert);
                return false;
            }
            uMagnitude = static_cast<UNSIGNED_T>(uMagnitude * 10u + uDigit);
        }
    }
    if (!uNumDigits || !EndsNumber(*p))
        return false;

    if (sign == '-')
    {
        // An unsigned type accepts a minus sign in front of zero alone, so "-0" gives true.
        if (std::is_unsigned<T>::value)
        {
            *piValue = static_cast<T>(uMagnitude);
            KELTO_ASSERTF(bSuppressAsserts || '-' != sign || *piValue <= 0,
                          "-ve sign found when trying to convert string (%s) to unsigned type", szToConvert);
            return uMagnitude == 0;
        }
        // For s8 and "-128" the magnitude 128 turns into the bit pattern 0x80, which is -128.
        uMagnitude = static_cast<UNSIGNED_T>(0u - uMagnitude);
    }
    *piValue = static_cast<T>(uMagnitude);
    return true;
}

// The template's body is in this source file, so other files can link only against the types
// listed here. A further type needs its own line.
template bool GetIntegralValue<u8>(const char*, u8*, bool);
template bool GetIntegralValue<u32>(const char*, u32*, bool);
template bool GetIntegralValue<u64>(const char*, u64*, bool);
template bool GetIntegralValue<s8>(const char*, s8*, bool);

// Returns the bytes written without the terminator. The result is cut between characters to fit
// uDestSize; a null source empties the destination.
u32 WideToUTF8(const Kelto_UnicodeChar* wszSource, char* pcDest, u32 uDestSize)
{
    if (!wszSource || !pcDest)
    {
        if (pcDest && uDestSize)
            *pcDest = 0;
        return 0;
    }
    if (!uDestSize)
        return 0;
    u32 uWritten = 0;
    while (*wszSource)
    {
        u8 aucBytes[4];
        u32 uNumUnits = 0;
        const u32 uNumBytes = EncodeUTF8(wszSource, aucBytes, &uNumUnits);
        // The 1 reserves the terminator's place. A character goes in whole or not at all, so the
        // cut cannot leave half a sequence: 4 bytes hold the euro sign's three and the terminator,
        // but no further letter.
        if (uWritten + uNumBytes + 1 > uDestSize)
            break;
        std::memcpy(pcDest + uWritten, aucBytes, uNumBytes);
        uWritten += uNumBytes;
        wszSource += uNumUnits;
    }
    pcDest[uWritten] = 0;
    return uWritten;
}

// Returns the units written without the terminator. Bytes that are not UTF-8 arrive as U+FFFD and
// do not make the conversion fail.
u32 UTF8ToWide(const char* pcSource, Kelto_UnicodeChar* wszDest, u32 uDestCount)
{
    if (!pcSource || !wszDest)
    {
        if (wszDest && uDestCount)
            *wszDest = 0;
        return 0;
    }
    if (!uDestCount)
        return 0;
    u32 uWritten = 0;
    while (uWritten + 1 < uDestCount)
    {
        Kelto_UnicodeChar axUnits[2];
        u32 uNumUnits = 0;
        const u32 uNumBytes = DecodeUTF8(pcSource, axUnits, &uNumUnits);
        // A surrogate pair needs two places besides the terminator and is not split: with a count
        // of 2, U+1F600 gives an empty text.
        if (!uNumBytes || uWritten + uNumUnits + 1 > uDestCount)
            break;
        for (u32 i = 0; i < uNumUnits; ++i)
            wszDest[uWritten++] = axUnits[i];
        pcSource += uNumBytes;
    }
    wszDest[uWritten] = 0;
    return uWritten;
}

// The buffer size that WideToUTF8 needs to convert the text uncut. It starts at 1 for the
// terminator, so an empty text gives 1 and a null one 0.
u32 GetUTF8Size(const Kelto_UnicodeChar* wszText)
{
    if (!wszText)
        return 0;
    u32 uSize = 1;
    while (*wszText)
    {
        u8 aucBytes[4];
        u32 uNumUnits = 0;
        uSize += EncodeUTF8(wszText, aucBytes, &uNumUnits);
        wszText += uNumUnits;
    }
    return uSize;
}

// Replaces control characters other than tab and newline, so a carriage return goes too, as do
// 0x7F to 0x9F. One unit takes the place of one unit, which keeps the length.
void ReplaceControlCharacters_Wide(Kelto_UnicodeChar* wszText)
{
    if (!wszText)
        return;
    for (; *wszText; ++wszText)
    {
        const Kelto_UnicodeChar c = *wszText;
        if ((c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0x7F && c <= 0x9F))
            *wszText = REPLACEMENT_CHARACTER;
    }
}

// Null and empty texts count as valid. The scan runs to the terminator even after an error, since
// DecodeUTF8 steps over bad bytes and leaves the flag false.
bool IsValidUTF8(const char* pcText)
{
    if (!pcText)
        return true;
    bool bValid = true;
    for (;;)
    {
        Kelto_UnicodeChar axUnits[2];
        u32 uNumUnits = 0;
        const u32 uNumBytes = DecodeUTF8(pcText, axUnits, &uNumUnits, &bValid);
        if (!uNumBytes)
            return bValid;
        pcText += uNumBytes;
    }
}

// The number of units that UTF8ToWide needs to convert the text uncut, with the terminator
// included: 0 for null, 1 for empty text, 3 for U+1F600. Replacements for bad bytes are counted as
// well, because the same decoder makes them.
u32 GetUTF8WideLength(const char* pcText)
{
    if (!pcText)
        return 0;
    u32 uCount = 1;
    for (;;)
    {
        Kelto_UnicodeChar axUnits[2];
        u32 uNumUnits = 0;
        const u32 uNumBytes = DecodeUTF8(pcText, axUnits, &uNumUnits);
        if (!uNumBytes)
            return uCount;
        uCount += uNumUnits;
        pcText += uNumBytes;
    }
}
} // namespace Kelto_StringUtil
