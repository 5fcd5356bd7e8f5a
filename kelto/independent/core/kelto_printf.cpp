/*
 * Formats text into a buffer of fixed size, for narrow and wide characters alike. The four entry
 * points at the end only prepare the argument list; the work is done by one loop that copies plain
 * text up to a percent sign, parses the directive there and passes it to a numeric or a text
 * conversion. The conversions share two pieces of state, the output cursor with the room left and
 * the single walk over the arguments, so arguments must be read strictly in format order. Output
 * that does not fit is dropped, and the loop stops once the buffer is full.
 */
#include "kelto/independent/core/kelto_printf.h"

#include <charconv>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"

// One template over the character type serves both engines. The format
// grammar, the argument walk and all text conversions are our own; the C
// library only produces the digits of one numeric conversion at a time, into
// a small bounded temporary. Every argument is taken with va_arg of its real
// type (never by counting machine words), so an argument list is consumed
// exactly as the caller pushed it on any ABI.

#define GET_CHAR(CHAR_TYPE, c) static_cast<CHAR_TYPE>(c)

namespace
{
// Bounds the length of the directive as written in the format, and only in an assertion; the
// rebuilt directive has a buffer of its own.
const u32 NUM_CHARS_TO_ALLOW_FOR_FMT_SPEC_COPY = 16;
const u32 NUM_CHARS_IN_TEMP_BUFFER = 64;
// Widths and precisions beyond this cannot change the output of a bounded
// numeric conversion; keeping them small keeps the rebuilt directive short.
const int MAX_NUMERIC_WIDTH_OR_PRECISION = 999;

// Names the character type the engine is not running on. The "S" and "C" conversions use it to
// read an argument of the other width.
template <typename CHAR_TYPE>
struct Kelto_OtherWidth;
template <>
struct Kelto_OtherWidth<char>
{
    typedef Kelto_UnicodeChar Type;
};
template <>
struct Kelto_OtherWidth<Kelto_UnicodeChar>
{
    typedef char Type;
};

// The directive as parsed. Width and precision are -1 when the format gives none. A "*" is not
// recorded here but in two separate flags, because its value has to come from the argument list,
// which parsing does not touch.
template <typename CHAR_TYPE>
struct Kelto_PrintfSpecInfo
{
    CHAR_TYPE cConversion;
    s32 iPrecision;
    s32 iWidth;
    bool bHash;
    bool bBlank;
    bool bMinus;
    bool bPlus;
    bool bZero;
    bool bLongDouble;
    bool bShort;
    bool bLong;
    bool bLongLong;
    // A "." with neither digits nor "*": text conversions read it as no
    // precision, the C library's numeric conversions as precision 0.
    bool bBareDot;
};

// The argument list travels by pointer to this wrapper so that every helper
// advances the one walk.
struct Kelto_PrintfArgs
{
    // On some ABIs va_list is an array type and would decay to a pointer as a function parameter.
    // As a struct member it keeps its type and can be passed by reference.
    va_list xArgs;
};

// Write cursor and remaining room. The two always move together, so pxOut plus uNumCharsLeft stays
// at the end of the buffer. Put drops characters once the room is 0; code that writes through
// pxOut directly must limit its count first and then update both fields.
template <typename CHAR_TYPE>
struct Kelto_PrintfOutput
{
    CHAR_TYPE* pxOut;
    u32 uNumCharsLeft;

    void Put(CHAR_TYPE c)
    {
        if (uNumCharsLeft)
        {
            *pxOut++ = c;
            --uNumCharsLeft;
        }
    }
};

// The second parameter is a null pointer that only selects the target type by overload, so
// template code can call one name for all four pairs.
inline char ConvertChar(char c, char*) { return c; }
// Codes 128 to 255 keep their value as one byte; from 256 on there is no single byte for them and
// "?" stands in.
inline char ConvertChar(Kelto_UnicodeChar c, char*) { return c >= 256 ? '?' : static_cast<char>(c); }
// Goes through u8 so that a char with the top bit set is not sign-extended where char is signed:
// byte 0xE9 becomes code 0xE9, not a huge one.
inline Kelto_UnicodeChar ConvertChar(char c, Kelto_UnicodeChar*) { return static_cast<u8>(c); }
inline Kelto_UnicodeChar ConvertChar(Kelto_UnicodeChar c, Kelto_UnicodeChar*) { return c; }

// Reads digits and leaves pxNext on the first character that is not one. Digits past the limit are
// still skipped, so parsing goes on at the right place. The largest result is 99999999 * 10 + 9 =
// 999999999, which fits an s32.
template <typename CHAR_TYPE>
inline s32 ReadDecimal(const CHAR_TYPE*& pxNext)
{
    s32 iValue = 0;
    while (*pxNext >= GET_CHAR(CHAR_TYPE, '0') && *pxNext <= GET_CHAR(CHAR_TYPE, '9'))
    {
        // Saturates: a width in the billions means "as wide as the buffer".
        if (iValue < 100000000)
            iValue = iValue * 10 + static_cast<s32>(*pxNext - GET_CHAR(CHAR_TYPE, '0'));
        ++pxNext;
    }
    return iValue;
}

// Parses the conversion directive at the "%"; returns its length in characters.
template <typename CHAR_TYPE>
u32 ParseDirective(const CHAR_TYPE* pxNext, Kelto_PrintfSpecInfo<CHAR_TYPE>& xSpecInfo, bool& bNeedsWidthParam,
                       bool& bNeedsPrecisionParam)
{
    if (*pxNext != GET_CHAR(CHAR_TYPE, '%'))
        KELTO_ASSERT(*pxNext == GET_CHAR(CHAR_TYPE, '%'), "A conversion must start at a percent sign");
    // For "%-8.3lld" the result is bMinus, width 8, precision 3, bLongLong, conversion "d" and a
    // length of 8.
    const CHAR_TYPE* pxStart = pxNext;
    std::memset(&xSpecInfo, 0, sizeof(xSpecInfo));
    xSpecInfo.iPrecision = -1;
    xSpecInfo.iWidth = -1;
    bNeedsWidthParam = false;
    bNeedsPrecisionParam = false;
    ++pxNext;

    // Flags may come in any order and may repeat. As "0" is taken here, a width never starts with
    // one: "%05d" gives bZero and width 5.
    for (;; ++pxNext)
    {
        const CHAR_TYPE c = *pxNext;
        if (c == GET_CHAR(CHAR_TYPE, ' '))
            xSpecInfo.bBlank = true;
        else if (c == GET_CHAR(CHAR_TYPE, '#'))
            xSpecInfo.bHash = true;
        else if (c == GET_CHAR(CHAR_TYPE, '+'))
            xSpecInfo.bPlus = true;
        else if (c == GET_CHAR(CHAR_TYPE, '-'))
            xSpecInfo.bMinus = true;
        else if (c == GET_CHAR(CHAR_TYPE, '0'))
            xSpecInfo.bZero = true;
        else
            break;
    }

    if (*pxNext == GET_CHAR(CHAR_TYPE, '*'))
    {
        bNeedsWidthParam = true;
        ++pxNext;
    }
    else if (*pxNext >= GET_CHAR(CHAR_TYPE, '0') && *pxNext <= GET_CHAR(CHAR_TYPE, '9'))
        xSpecInfo.iWidth = ReadDecimal(pxNext);

    if (*pxNext == GET_CHAR(CHAR_TYPE, '.'))
    {
        ++pxNext;
        if (*pxNext == GET_CHAR(CHAR_TYPE, '*'))
        {
            bNeedsPrecisionParam = true;
            ++pxNext;
        }
        else if (*pxNext >= GET_CHAR(CHAR_TYPE, '0') && *pxNext <= GET_CHAR(CHAR_TYPE, '9'))
            xSpecInfo.iPrecision = ReadDecimal(pxNext);
        else
            xSpecInfo.bBareDot = true;
    }

    for (;; ++pxNext)
    {
        const CHAR_TYPE c = *pxNext;
        if (c == GET_CHAR(CHAR_TYPE, 'L'))
            xSpecInfo.bLongDouble = true;
        else if (c == GET_CHAR(CHAR_TYPE, 'h'))
            xSpecInfo.bShort = true;
        else if (c == GET_CHAR(CHAR_TYPE, 'l'))
        {
            // Looking one character ahead cannot pass the end of the format: the current one is
            // "l", so the next is at worst the terminator.
            if (pxNext[1] == GET_CHAR(CHAR_TYPE, 'l'))
            {
                xSpecInfo.bLongLong = true;
                ++pxNext;
            }
            else
                xSpecInfo.bLong = true;
        }
        else
            break;
    }

    xSpecInfo.cConversion = *pxNext;
    // The terminator is not counted in the length. For a format that ends in "%-" the length is 2,
    // which leaves the caller on the terminator, where its loop ends.
    if (*pxNext)
        ++pxNext;
    return static_cast<u32>(pxNext - pxStart);
}

// Decides who reads the "*" arguments: for the letters listed here ConvertNumeric does, for the
// rest the main loop.
template <typename CHAR_TYPE>
bool IsNumericConversion(CHAR_TYPE c)
{
    switch (c)
    {
    case GET_CHAR(CHAR_TYPE, 'd'):
    case GET_CHAR(CHAR_TYPE, 'i'):
    case GET_CHAR(CHAR_TYPE, 'o'):
    case GET_CHAR(CHAR_TYPE, 'u'):
    case GET_CHAR(CHAR_TYPE, 'x'):
    case GET_CHAR(CHAR_TYPE, 'X'):
    case GET_CHAR(CHAR_TYPE, 'e'):
    case GET_CHAR(CHAR_TYPE, 'E'):
    case GET_CHAR(CHAR_TYPE, 'f'):
    case GET_CHAR(CHAR_TYPE, 'g'):
    case GET_CHAR(CHAR_TYPE, 'G'):
    case GET_CHAR(CHAR_TYPE, 'p'):
        return true;
    default:
        return false;
    }
}

// Appends a decimal number without a terminator and returns the new end. The digits come out
// lowest first and are then written in reverse. The value must not be negative; both callers test
// for that, since -1 means "not given".
inline char* AppendNumber(char* pcOut, int iValue)
{
    char acDigits[12];
    int iNumDigits = 0;
    do
    {
        acDigits[iNumDigits++] = static_cast<char>('0' + iValue % 10);
        iValue /= 10;
    } while (iValue);
    while (iNumDigits)
        *pcOut++ = acDigits[--iNumDigits];
    return pcOut;
}

// The plain integer conversions (no precision, no "#", "+" or blank) are the
// bulk of console and log lines; their text is produced here exactly as the C
// library would produce it. Returns the characters written.
const int MAX_FAST_INTEGER_WIDTH = 40;

// Writes sign, digits and padding plus a terminator. The caller keeps the width below 40, so the
// text is at most 39 characters. Value -42 at width 6 gives "   -42", with bZero "-00042" and with
// bMinus "-42   "; bMinus overrides bZero, as in C. A width of -1 gives no padding.
int FormatIntegerFast(char* pcOut, unsigned long long ullMagnitude, bool bNegative, char cConversion, int iWidth,
                      bool bMinus, bool bZero)
{
    static const char s_acLower[] = "0123456789abcdef";
    static const char s_acUpper[] = "0123456789ABCDEF";
    const char* pcDigitSet = cConversion == 'X' ? s_acUpper : s_acLower;
    const unsigned uBase = (cConversion == 'x' || cConversion == 'X') ? 16u : 10u;

    // The longest case is 2^64 - 1 in decimal, which has 20 digits.
    char acDigits[24];
    int iNumDigits = 0;
    do
    {
        acDigits[iNumDigits++] = pcDigitSet[ullMagnitude % uBase];
        ullMagnitude /= uBase;
    } while (ullMagnitude);

    const int iTextLength = iNumDigits + (bNegative ? 1 : 0);
    const int iPadding = iWidth > iTextLength ? iWidth - iTextLength : 0;
    char* pc = pcOut;
    // Blanks go before the sign but zeros after it, hence the two separate padding steps around
    // the minus sign.
    if (!bMinus && !bZero)
        for (int i = 0; i < iPadding; ++i)
            *pc++ = ' ';
    if (bNegative)
        *pc++ = '-';
    if (!bMinus && bZero)
        for (int i = 0; i < iPadding; ++i)
            *pc++ = '0';
    while (iNumDigits)
        *pc++ = acDigits[--iNumDigits];
    if (bMinus)
        for (int i = 0; i < iPadding; ++i)
            *pc++ = ' ';
    *pc = 0;
    return static_cast<int>(pc - pcOut);
}

// Numeric conversion: the directive is rebuilt as 8-bit text from the
// parsed record ("*" replaced by the values read here), the value is read with
// its real type and the C library formats just that value.
template <typename CHAR_TYPE>
u32 ConvertNumeric(Kelto_PrintfOutput<CHAR_TYPE>& xOut, const Kelto_PrintfSpecInfo<CHAR_TYPE>& xSpecInfo,
                   bool bNeedsWidthParam, bool bNeedsPrecisionParam, u32 uNumChars, Kelto_PrintfArgs& xWalk)
{
    if (uNumChars >= NUM_CHARS_TO_ALLOW_FOR_FMT_SPEC_COPY)
        KELTO_ASSERT(uNumChars < NUM_CHARS_TO_ALLOW_FOR_FMT_SPEC_COPY, "Need a bigger buffer for fmt spec copy.");

    // Local copies, because a "*" argument can change both the justification and the width while
    // the parsed record stays const.
    bool bMinus = xSpecInfo.bMinus;
    s32 iWidth = xSpecInfo.iWidth;
    s32 iPrecision = xSpecInfo.bBareDot ? 0 : xSpecInfo.iPrecision;
    if (bNeedsWidthParam)
    {
        iWidth = va_arg(xWalk.xArgs, int);
        // As in C: a negative "*" width left-justifies.
        if (iWidth < 0)
        {
            bMinus = true;
            // The smallest int has no positive counterpart, so negating it would overflow; it
            // takes the limit directly. Any other value is negated: "%*d" with -8 and 5 prints "5"
            // and seven blanks.
            iWidth = iWidth == (-2147483647 - 1) ? MAX_NUMERIC_WIDTH_OR_PRECISION : -iWidth;
        }
    }
    // Width, precision and value must be read in this order, which is the order C callers pass
    // them in. A negative precision stays negative and is left out of the rebuilt directive, which
    // C defines as no precision.
    if (bNeedsPrecisionParam)
        iPrecision = va_arg(xWalk.xArgs, int);
    if (iWidth > MAX_NUMERIC_WIDTH_OR_PRECISION)
        iWidth = MAX_NUMERIC_WIDTH_OR_PRECISION;
    if (iPrecision > MAX_NUMERIC_WIDTH_OR_PRECISION)
        iPrecision = MAX_NUMERIC_WIDTH_OR_PRECISION;

    // The longest directive is "%", five flags, three width digits, a dot, three precision digits,
    // "ll", the letter and the terminator: 17 characters. The clamps to 999 above are what keep it
    // that short.
    char szNarrowFmtSpec[32];
    char* pc = szNarrowFmtSpec;
    *pc++ = '%';
    if (bMinus)
        *pc++ = '-';
    if (xSpecInfo.bPlus)
        *pc++ = '+';
    if (xSpecInfo.bBlank)
        *pc++ = ' ';
    if (xSpecInfo.bHash)
        *pc++ = '#';
    if (xSpecInfo.bZero)
        *pc++ = '0';
    if (iWidth >= 0)
        pc = AppendNumber(pc, iWidth);
    if (iPrecision >= 0)
    {
        *pc++ = '.';
        pc = AppendNumber(pc, iPrecision);
    }

    char szTempBuffer[NUM_CHARS_IN_TEMP_BUFFER];
    int iCount = 0;
    // The cast loses nothing: the caller comes here only for letters that IsNumericConversion
    // accepts.
    const char cConversion = static_cast<char>(xSpecInfo.cConversion);
    const bool b64Bit = xSpecInfo.bLongLong && !xSpecInfo.bLong;
    switch (cConversion)
    {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
    {
        const bool bSigned = (cConversion == 'd' || cConversion == 'i');
        long long llSigned = 0;
        unsigned long long ullUnsigned = 0;
        // The value is read once, before either formatter is chosen, since the walk cannot step
        // back. An "h" argument needs no case of its own here because the caller's short was
        // promoted to int.
        if (b64Bit && bSigned)
            llSigned = va_arg(xWalk.xArgs, long long);
        else if (b64Bit)
            ullUnsigned = va_arg(xWalk.xArgs, unsigned long long);
        else if (bSigned)
            llSigned = va_arg(xWalk.xArgs, int);
        else
            ullUnsigned = va_arg(xWalk.xArgs, unsigned);

        // What the fast formatter cannot do goes to the C library: "h" has to narrow the value, a
        // precision sets a minimum number of digits, "o" needs base 8, and the other flags add a
        // prefix or sign. The width limit keeps the text inside szTempBuffer.
        if (!xSpecInfo.bShort && !xSpecInfo.bHash && !xSpecInfo.bPlus && !xSpecInfo.bBlank && iPrecision < 0 &&
            iWidth < MAX_FAST_INTEGER_WIDTH && cConversion != 'o')
        {
            const bool bNegative = bSigned && llSigned < 0;
            // Negated as unsigned, where wrapping is defined: the smallest long long yields
            // 9223372036854775808, which a signed negation could not represent.
            const unsigned long long ullMagnitude =
                bSigned ? (bNegative ? 0ull - static_cast<unsigned long long>(llSigned)
                                     : static_cast<unsigned long long>(llSigned))
                        : ullUnsigned;
            iCount = FormatIntegerFast(szTempBuffer, ullMagnitude, bNegative, cConversion, iWidth, bMinus,
                                       xSpecInfo.bZero);
            break;
        }

        if (b64Bit)
        {
            *pc++ = 'l';
            *pc++ = 'l';
        }
        else if (xSpecInfo.bShort)
            *pc++ = 'h';
        *pc++ = cConversion;
        *pc = 0;
        if (b64Bit && bSigned)
            iCount = std::snprintf(szTempBuffer, sizeof(szTempBuffer), szNarrowFmtSpec, llSigned);
        else if (b64Bit)
            iCount = std::snprintf(szTempBuffer, sizeof(szTempBuffer), szNarrowFmtSpec, ullUnsigned);
        else if (bSigned)
            iCount = std::snprintf(szTempBuffer, sizeof(szTempBuffer), szNarrowFmtSpec, static_cast<int>(llSigned));
        else
            iCount = std::snprintf(szTempBuffer, sizeof(szTempBuffer), szNarrowFmtSpec,
                                   static_cast<unsigned>(ullUnsigned));
        break;
    }
    case 'p':
        *pc++ = 'p';
        *pc = 0;
        iCount = std::snprintf(szTempBuffer, sizeof(szTempBuffer), szNarrowFmtSpec, va_arg(xWalk.xArgs, void*));
        break;
    default:
    {
        // e E f g G: always a double ("L" does not change what the caller passes here).
        const double dValue = va_arg(xWalk.xArgs, double);
        // Plain fixed notation of a finite value is exact and correctly
        // rounded (to nearest) by the standard conversion, as by the C
        // library's, without building and parsing a format; padding to the
        // width is ours. The C library follows another rounding mode where
        // one is set, so only the default mode takes this path.
        if (cConversion == 'f' && !xSpecInfo.bPlus && !xSpecInfo.bBlank && !xSpecInfo.bHash && !xSpecInfo.bZero &&
            std::isfinite(dValue) && std::fabs(dValue) < 1e15 && std::fegetround() == FE_TONEAREST)
        {
            char szDigits[64];
            // Six digits after the point is C's default for "f". The result carries no terminator,
            // so its length is taken from the returned pointer.
            const std::to_chars_result xResult = std::to_chars(
                szDigits, szDigits + sizeof(szDigits), dValue, std::chars_format::fixed, iPrecision < 0 ? 6 : iPrecision);
            // If the digits do not fit, or below the padded text would not, control falls through
            // to snprintf. That still works because dValue is already held in a local and the
            // directive has been built up to its last letter.
            if (xResult.ec == std::errc())
            {
                const int iDigits = static_cast<int>(xResult.ptr - szDigits);
                const int iPadding = iWidth > iDigits ? iWidth - iDigits : 0;
                if (iDigits + iPadding < static_cast<int>(sizeof(szTempBuffer)))
                {
                    char* pcTemp = szTempBuffer;
                    if (!bMinus)
                        for (int i = 0; i < iPadding; ++i)
                            *pcTemp++ = ' ';
                    std::memcpy(pcTemp, szDigits, static_cast<size_t>(iDigits));
                    pcTemp += iDigits;
                    if (bMinus)
                        for (int i = 0; i < iPadding; ++i)
                            *pcTemp++ = ' ';
                    // szTempBuffer has no terminator on this path; the copy after the switch goes
                    // by iCount alone.
                    iCount = iDigits + iPadding;
                    break;
                }
            }
        }
        *pc++ = cConversion;
        *pc = 0;
        iCount = std::snprintf(szTempBuffer, sizeof(szTempBuffer), szNarrowFmtSpec, dValue);
        break;
    }
    }

    // Covers an error from snprintf as well as empty text, such as value 0 with precision 0. The
    // argument has been consumed either way, so the next directive still reads its own.
    if (iCount <= 0)
        return 0;
    // A conversion longer than the temporary is cut at the temporary's end.
    u32 uNumToCopy = static_cast<u32>(iCount);
    // snprintf returns the length the full text would have had, not what it stored. For "%f" of
    // 1e100 that is 108, while the temporary holds 63 characters and a terminator.
    if (uNumToCopy > NUM_CHARS_IN_TEMP_BUFFER - 1)
        uNumToCopy = NUM_CHARS_IN_TEMP_BUFFER - 1;
    if (uNumToCopy > xOut.uNumCharsLeft)
        uNumToCopy = xOut.uNumCharsLeft;
    for (u32 i = 0; i < uNumToCopy; ++i)
        xOut.pxOut[i] = ConvertChar(szTempBuffer[i], static_cast<CHAR_TYPE*>(nullptr));
    xOut.pxOut += uNumToCopy;
    xOut.uNumCharsLeft -= uNumToCopy;
    return uNumToCopy;
}

// Writes a text of known length with its padding. For "abc" at width 5 the output is "  abc", with
// "-" it is "abc  " and with "0" it is "abc00"; with both flags the zeros win.
template <typename CHAR_TYPE, typename SOURCE_TYPE>
void WriteTextConversion(Kelto_PrintfOutput<CHAR_TYPE>& xOut, const Kelto_PrintfSpecInfo<CHAR_TYPE>& xSpecInfo,
                         s32 iWidth, const SOURCE_TYPE* pxSource, u32 uSourceLen)
{
    // The test for a positive width comes first, so a negative one is never cast to a huge
    // unsigned value.
    const u32 uPadding = iWidth > 0 && static_cast<u32>(iWidth) > uSourceLen ? static_cast<u32>(iWidth) - uSourceLen : 0;
    const bool bPadAfter = xSpecInfo.bMinus || xSpecInfo.bZero;
    if (!bPadAfter)
        for (u32 i = 0; i < uPadding && xOut.uNumCharsLeft; ++i)
            xOut.Put(GET_CHAR(CHAR_TYPE, ' '));
    // Measured after the leading padding, which may already have used up the room; the direct
    // writes below rely on this limit.
    const u32 uNumText = uSourceLen < xOut.uNumCharsLeft ? uSourceLen : xOut.uNumCharsLeft;
    if constexpr (std::is_same<CHAR_TYPE, SOURCE_TYPE>::value)
        std::memcpy(xOut.pxOut, pxSource, uNumText * sizeof(CHAR_TYPE));
    else
        for (u32 i = 0; i < uNumText; ++i)
            xOut.pxOut[i] = ConvertChar(pxSource[i], static_cast<CHAR_TYPE*>(nullptr));
    xOut.pxOut += uNumText;
    xOut.uNumCharsLeft -= uNumText;
    if (bPadAfter)
    {
        const CHAR_TYPE cPad = xSpecInfo.bZero ? GET_CHAR(CHAR_TYPE, '0') : GET_CHAR(CHAR_TYPE, ' ');
        for (u32 i = 0; i < uPadding && xOut.uNumCharsLeft; ++i)
            xOut.Put(cPad);
    }
}

template <typename CHAR_TYPE, typename SOURCE_TYPE>
void ConvertText(Kelto_PrintfOutput<CHAR_TYPE>& xOut, const Kelto_PrintfSpecInfo<CHAR_TYPE>& xSpecInfo, s32 iWidth,
                 s32 iPrecision, const SOURCE_TYPE* pxSource, bool bSingleChar)
{
    // The replacement text takes the width but not the precision: "%.2s" with a null pointer still
    // writes all six characters.
    if (!pxSource)
    {
        static const char szNull[] = "[NULL]";
        WriteTextConversion(xOut, xSpecInfo, iWidth, szNull, 6);
        return;
    }
    // With a precision the source needs no terminator, as no character beyond the limit is read.
    // Without one the limit is the largest u32 and the terminator ends the text.
    u32 uLimit = iPrecision >= 0 ? static_cast<u32>(iPrecision) : 0xFFFFFFFFu;
    // The single-character callers pass an array of one element with no terminator, so reading a
    // second one would leave the array. A character of value 0 counts as length 0 and writes
    // nothing but padding.
    if (bSingleChar && uLimit > 1)
        uLimit = 1;
    u32 uSourceLen = 0;
    if constexpr (std::is_same<SOURCE_TYPE, char>::value)
        uSourceLen = static_cast<u32>(strnlen(pxSource, uLimit));
    else
        while (uSourceLen < uLimit && pxSource[uSourceLen])
            ++uSourceLen;
    WriteTextConversion(xOut, xSpecInfo, iWidth, pxSource, uSourceLen);
}

template <typename CHAR_TYPE>
void CopyDirective(Kelto_PrintfOutput<CHAR_TYPE>& xOut, const CHAR_TYPE* pxSpec, u32 uNumChars)
{
    for (u32 i = 0; i < uNumChars && xOut.uNumCharsLeft; ++i)
        xOut.Put(pxSpec[i]);
}

// Serves only the assertion about formats without a directive; "%%" is enough to satisfy it.
inline bool HasPercent(const char* pxFormat)
{
    return std::strchr(pxFormat, '%') != nullptr;
}

inline bool HasPercent(const Kelto_UnicodeChar* pxFormat)
{
    while (*pxFormat && *pxFormat != '%')
        ++pxFormat;
    return *pxFormat != 0;
}

// Returns the number of characters in the buffer without the terminator. Unlike snprintf, it does
// not count what was cut off, so the result never exceeds uSize.
template <typename CHAR_TYPE>
int InternalPrintfToBfr(CHAR_TYPE* pxBfr, const CHAR_TYPE* pxFormat, u32 uSize, bool bTerminateWhenFull,
                        va_list xArgs, bool bSuppressNumArgsCheck)
{
    typedef typename Kelto_OtherWidth<CHAR_TYPE>::Type OTHER_TYPE;

    if (!pxBfr || !pxFormat)
    {
        KELTO_ASSERT(pxBfr && pxFormat, "Null pointer passed to InternalPrintfToBfr");
        return 0;
    }
    // A format without any directive: the scan stops at the first '%', so
    // an ordinary format costs a few characters, not a walk of all of it.
    KELTO_ASSERT(bSuppressNumArgsCheck || HasPercent(pxFormat),
                 "Kelto_PrintfToBfr() called with format string that accepts no arguments. Use "
                 "Kelto_StringUtil::Copy() instead.");
    // With no room not even a terminator can be written. Leaving before va_copy also means there
    // is no copy to end.
    if (!uSize)
        return 0;

    Kelto_PrintfArgs xWalk;
    // Works on a copy, so the caller's list stays where it was. Every way out of the loop below is
    // a break or the loop condition, which leads to the va_end that the copy requires.
    va_copy(xWalk.xArgs, xArgs);

    Kelto_PrintfOutput<CHAR_TYPE> xOut = {pxBfr, uSize};
    const CHAR_TYPE* pxNext = pxFormat;
    // Once the buffer is full the remaining directives are not processed: their arguments stay
    // unread, and a later "%n" stores nothing.
    while (xOut.uNumCharsLeft)
    {
        const CHAR_TYPE* pxRunEnd = pxNext;
        while (*pxRunEnd && *pxRunEnd != GET_CHAR(CHAR_TYPE, '%'))
            ++pxRunEnd;
        u32 uNumCopied = static_cast<u32>(pxRunEnd - pxNext);
        if (uNumCopied > xOut.uNumCharsLeft)
            uNumCopied = xOut.uNumCharsLeft;
        std::memcpy(xOut.pxOut, pxNext, uNumCopied * sizeof(CHAR_TYPE));
        xOut.pxOut += uNumCopied;
        xOut.uNumCharsLeft -= uNumCopied;
        pxNext = pxRunEnd;
        // Also ends the walk when the plain text filled the buffer exactly, before a directive is
        // parsed for which there is no room.
        if (!*pxNext || !xOut.uNumCharsLeft)
            break;

        Kelto_PrintfSpecInfo<CHAR_TYPE> xSpecInfo;
        bool bNeedsWidthParam;
        bool bNeedsPrecisionParam;
        const u32 uNumCharsInDirective =
            ParseDirective(pxNext, xSpecInfo, bNeedsWidthParam, bNeedsPrecisionParam);
        const CHAR_TYPE cConversion = xSpecInfo.cConversion;

        if (IsNumericConversion(cConversion))
        {
            ConvertNumeric(xOut, xSpecInfo, bNeedsWidthParam, bNeedsPrecisionParam, uNumCharsInDirective, xWalk);
        }
        else
        {
            // Every other conversion reads its "*" arguments itself, width
            // first. A directive cut off by the end of the format has no
            // conversion to feed, so it reads nothing.
            s32 iWidth = xSpecInfo.iWidth;
            s32 iPrecision = xSpecInfo.iPrecision;
            if (cConversion)
            {
                if (bNeedsWidthParam)
                {
                    iWidth = va_arg(xWalk.xArgs, int);
                    KELTO_ASSERT(iWidth >= 0, "negative width not supported");
                    if (iWidth < 0)
                        iWidth = 0;
                }
                if (bNeedsPrecisionParam)
                {
                    iPrecision = va_arg(xWalk.xArgs, int);
                    // -1 is "no precision"; other negative values are reported and mean the same.
                    if (iPrecision != -1)
                        KELTO_ASSERT(iPrecision >= 0, "negative precision not supported");
                }
            }
            // -1 for "no width" becomes 0 here, as the text conversions have no use for the
            // difference. The precision keeps its -1, because 0 would mean an empty text.
            if (iWidth < 0)
                iWidth = 0;

            switch (cConversion)
            {
            // "s" takes text of the engine's own character type and "S" text of the other one, so
            // in the wide engine "%S" prints a char string.
            case GET_CHAR(CHAR_TYPE, 's'):
                ConvertText(xOut, xSpecInfo, iWidth, iPrecision, va_arg(xWalk.xArgs, const CHAR_TYPE*), false);
                break;
            case GET_CHAR(CHAR_TYPE, 'S'):
                ConvertText(xOut, xSpecInfo, iWidth, iPrecision, va_arg(xWalk.xArgs, const OTHER_TYPE*), false);
                break;
            case GET_CHAR(CHAR_TYPE, 'c'):
            {
                // A character passed through "..." is promoted to int, so it has to be read as int
                // and narrowed afterwards.
                const CHAR_TYPE acChar[1] = {static_cast<CHAR_TYPE>(va_arg(xWalk.xArgs, int))};
                ConvertText(xOut, xSpecInfo, iWidth, iPrecision, acChar, true);
                break;
            }
            case GET_CHAR(CHAR_TYPE, 'C'):
            {
                const OTHER_TYPE acChar[1] = {static_cast<OTHER_TYPE>(va_arg(xWalk.xArgs, int))};
                ConvertText(xOut, xSpecInfo, iWidth, iPrecision, acChar, true);
                break;
            }
            case GET_CHAR(CHAR_TYPE, 'n'):
            {
                // The pointer is read even if it turns out null, which keeps the walk in step. The
                // count stored is what has been written so far.
                int* piCount = va_arg(xWalk.xArgs, int*);
                if (piCount)
                    *piCount = static_cast<int>(uSize - xOut.uNumCharsLeft);
                break;
            }
            case GET_CHAR(CHAR_TYPE, '%'):
                // Takes no value argument and ignores width and flags: "%5%" writes a single
                // percent sign.
                xOut.Put(GET_CHAR(CHAR_TYPE, '%'));
                break;
            default:
                // An unknown letter, or a directive cut off by the end of the format, appears in
                // the output as it was written. No value is read for it, though an unknown letter
                // has had its "*" arguments read above.
                CopyDirective(xOut, pxNext, uNumCharsInDirective);
                break;
            }
        }
        pxNext += uNumCharsInDirective;
    }
    va_end(xWalk.xArgs);

    // Text that fits exactly counts as full, since no room is left for a terminator. With uSize 4,
    // "abcd" becomes "abc" plus terminator and returns 3, or without bTerminateWhenFull stays
    // unterminated and returns 4. A result equal to uSize therefore means there is no terminator.
    if (!xOut.uNumCharsLeft)
    {
        if (!bTerminateWhenFull)
            return static_cast<int>(uSize);
        pxBfr[uSize - 1] = 0;
        return static_cast<int>(uSize - 1);
    }
    *xOut.pxOut = 0;
    return static_cast<int>(uSize - xOut.uNumCharsLeft);
}
} // namespace

// The flag is an int, not a bool, because va_start is undefined when the last named parameter has
// a type that default promotion changes.
int Kelto_PrintfToBfr(char* pxBfr, const char* pxFormat, u32 uSize, int iTerminateWhenFull, ...)
{
    va_list xArgs;
    va_start(xArgs, iTerminateWhenFull);
    const int iResult = InternalPrintfToBfr(pxBfr, pxFormat, uSize, iTerminateWhenFull != 0, xArgs, false);
    va_end(xArgs);
    return iResult;
}

int Kelto_PrintfToBfr_Wide(Kelto_UnicodeChar* pxBfr, const Kelto_UnicodeChar* pxFormat, u32 uSize,
                           int iTerminateWhenFull, ...)
{
    va_list xArgs;
    va_start(xArgs, iTerminateWhenFull);
    const int iResult = InternalPrintfToBfr(pxBfr, pxFormat, uSize, iTerminateWhenFull != 0, xArgs, false);
    va_end(xArgs);
    return iResult;
}

// Accepts a format without any directive, which the variadic entry points assert against. The
// caller still owns xArgs and has to end it.
int Kelto_PrintfToBfr_VaList(char* pxBfr, const char* pxFormat, va_list xArgs, u32 uSize, bool bTerminateWhenFull)
{
    return InternalPrintfToBfr(pxBfr, pxFormat, uSize, bTerminateWhenFull, xArgs, true);
}

int Kelto_PrintfToBfr_Wide_VaList(Kelto_UnicodeChar* pxBfr, const Kelto_UnicodeChar* pxFormat, va_list xArgs,
                                  u32 uSize, bool bTerminateWhenFull)
{
    return InternalPrintfToBfr(pxBfr, pxFormat, uSize, bTerminateWhenFull, xArgs, true);
}
