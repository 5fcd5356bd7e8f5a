/*
 * Implements a heap-owning text class together with free functions for number texts, new text
 * buffers and fixed-size char buffers. A Kelto_String is either null (no buffer, zero length and
 * size) or owns one zero-terminated block, and code here keeps those two states apart. Assignment
 * and Insert are where a string takes a new block; the append, prepend and += members and the
 * number formatters all end in one of them. The fixed-buffer functions own nothing: they get a
 * buffer with its size and finish formatted writes by setting the last byte to zero. Path
 * splitting joins the two halves, since FindPathParts yields offsets that SplitPath turns into
 * strings.
 */
#include "kelto/independent/core/kelto_string.h"

#include <cstring>
#include <strings.h>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/kelto_stringutil.h"

// ---- Kelto_String ----

Kelto_String::Kelto_String() : m_pcBuffer(nullptr), m_uLength(0), m_uBufferSize(0) {}

// The members must be set before the assignment runs, because it compares against m_pcBuffer and
// then releases it.
Kelto_String::Kelto_String(const char* pcText) : m_pcBuffer(nullptr), m_uLength(0), m_uBufferSize(0)
{
    *this = pcText;
}

// A null text or a zero count leaves the string null rather than empty, since Insert returns
// before allocating.
Kelto_String::Kelto_String(const char* pcText, u32 uCount) : m_pcBuffer(nullptr), m_uLength(0), m_uBufferSize(0)
{
    Append(pcText, uCount);
}

// Goes through the C text, so a null source gives a null copy, and copying stops at the first zero
// character.
Kelto_String::Kelto_String(const Kelto_String& xOther) : m_pcBuffer(nullptr), m_uLength(0), m_uBufferSize(0)
{
    *this = xOther.m_pcBuffer;
}

Kelto_String::~Kelto_String()
{
    Clear();
}

// Leaves the null state, not an empty text; MakeEmpty is the one that ends with a real "" buffer.
// Zeroing the size matters as well, since Insert reads a zero size as having no terminator counted
// yet.
void Kelto_String::Clear()
{
    delete[] m_pcBuffer;
    m_pcBuffer = nullptr;
    m_uLength = 0;
    m_uBufferSize = 0;
}

void Kelto_String::MakeEmpty()
{
    Clear();
    *this = "";
}

Kelto_String& Kelto_String::operator=(const char* pcText)
{
    // Covers assigning a string to itself, and null to a string that is already null.
    if (pcText == m_pcBuffer)
        return *this;
    if (!pcText)
    {
        Clear();
        return *this;
    }
    // The text may lie inside the old buffer: copy before releasing it.
    const std::size_t uLength = std::strlen(pcText);
    // The limit keeps uLength + 1 within 32 bits. A longer text is handled like a failed
    // allocation, and the string ends up null instead of keeping its old value.
    char* pcNew = uLength < 0xFFFFFFFFu ? Kelto_String_AllocateBuffer(static_cast<u32>(uLength + 1)) : nullptr;
    if (pcNew)
        std::memcpy(pcNew, pcText, uLength + 1);
    Clear();
    if (!pcNew)
        return *this;
    m_pcBuffer = pcNew;
    m_uLength = static_cast<u32>(uLength);
    m_uBufferSize = static_cast<u32>(uLength + 1);
    return *this;
}

Kelto_String& Kelto_String::operator=(const Kelto_String& xOther)
{
    return *this = xOther.m_pcBuffer;
}

int Kelto_String::Compare(const char* pcText, bool bCaseInsensitive) const
{
    return Kelto_StringUtil::Compare(m_pcBuffer, pcText, bCaseInsensitive);
}

int Kelto_String::Compare(const Kelto_String& xOther, bool bCaseInsensitive) const
{
    return Kelto_StringUtil::Compare(m_pcBuffer, xOther.m_pcBuffer, bCaseInsensitive);
}

bool Kelto_String::StartsWith(const char* pcPrefix, bool bCaseInsensitive) const
{
    return Kelto_StringUtil::StartsWith(m_pcBuffer, pcPrefix, bCaseInsensitive);
}

bool Kelto_String::EndsWith(const char* pcSuffix, bool bCaseInsensitive) const
{
    return Kelto_StringUtil::EndsWith(m_pcBuffer, pcSuffix, bCaseInsensitive);
}

bool Kelto_String::Contains(const char* pcPattern, int* piOffset) const
{
    return Kelto_StringUtil::Contains(m_pcBuffer, pcPattern, piOffset);
}

// Compares without case up to and including the last dot of this string. "map.txt" against
// "MAP.dat" looks at four characters and matches; "map.txt" against "map" does not, because the
// dot meets the terminator. With no dot here, the whole texts are compared.
bool Kelto_String::EqualsIgnoringExtension(const char* pcText) const
{
    const char* pcDot = m_pcBuffer ? std::strrchr(m_pcBuffer, '.') : nullptr;
    if (!pcDot)
        return Kelto_StringUtil::Compare(m_pcBuffer, pcText, true) == 0;
    if (!pcText)
        return false;
    return strncasecmp(m_pcBuffer, pcText, static_cast<std::size_t>(pcDot - m_pcBuffer) + 1) == 0;
}

// An index equal to the length is accepted and refers to the terminator. Anything outside goes to
// the scratch character, so a write there does not touch the text.
char& Kelto_String::operator[](int iIndex)
{
    const int LengthInCharacters = static_cast<int>(m_uLength);
    if (iIndex < 0 || iIndex > LengthInCharacters)
    {
        KELTO_ASSERT(iIndex <= LengthInCharacters, "Retrieving invalid index for writing; this will corrupt memory");
        KELTO_ASSERT(iIndex >= 0, "Retrieving invalid index for writing; this will corrupt memory");
        return Kelto_StringBufferOps::ScratchChar();
    }
    // A null string has no place at all, not even for the terminator.
    if (!m_pcBuffer)
        return Kelto_StringBufferOps::ScratchChar();
    return m_pcBuffer[iIndex];
}

Kelto_String Kelto_String::SubString(u32 uStart, u32 uCount) const
{
    // The start is cut first so that the subtraction below cannot wrap. With length 5, start 10
    // and count 3, the start becomes 5 and the count 0, which gives a null string.
    if (uStart > m_uLength)
        uStart = m_uLength;
    if (uCount > m_uLength - uStart)
        uCount = m_uLength - uStart;
    return Kelto_String(m_pcBuffer ? m_pcBuffer + uStart : nullptr, uCount);
}

// Builds the joined text in a fresh block and then swaps it in. The caller must supply uCount
// readable characters; no terminator is looked for. When the size is too large or the allocation
// fails, the string stays as it was, unlike assignment, which clears it.
void Kelto_String::Insert(bool bAtFront, const char* pcText, u32 uCount)
{
    if (!pcText || !uCount)
        return;
    // The old size already includes a terminator, so one is added only for a null string: null
    // plus 3 characters needs 4, and "abc" (size 4) plus 2 needs 6. The sum is 64-bit so that the
    // limit test sees the true value.
    const u64 uNewSize = static_cast<u64>(m_uBufferSize) + uCount + (m_uBufferSize ? 0u : 1u);
    if (uNewSize > 0xFFFFFFFFull)
        return;
    char* pcNew = Kelto_String_AllocateBuffer(static_cast<u32>(uNewSize));
    if (!pcNew)
        return;
    if (bAtFront)
    {
        std::memcpy(pcNew, pcText, uCount);
        if (m_uLength)
            std::memcpy(pcNew + uCount, m_pcBuffer, m_uLength);
    }
    else
    {
        if (m_uLength)
            std::memcpy(pcNew, m_pcBuffer, m_uLength);
        std::memcpy(pcNew + m_uLength, pcText, uCount);
    }
    // Released only after both copies, because pcText may point into this buffer, as when a string
    // is appended to itself.
    delete[] m_pcBuffer;
    m_pcBuffer = pcNew;
    m_uLength += uCount;
    m_uBufferSize = static_cast<u32>(uNewSize);
    m_pcBuffer[m_uLength] = 0;
}

void Kelto_String::Append(const char* pcText, u32 uCount)
{
    Insert(false, pcText, uCount);
}

Kelto_String& Kelto_String::operator+=(const char* pcText)
{
    if (pcText)
        Insert(false, pcText, static_cast<u32>(std::strlen(pcText)));
    return *this;
}

Kelto_String& Kelto_String::operator+=(const Kelto_String& xOther)
{
    Insert(false, xOther.m_pcBuffer, xOther.m_uLength);
    return *this;
}

void Kelto_String::Prepend(const char* pcText, u32 uCount)
{
    Insert(true, pcText, uCount);
}

void Kelto_String::AppendChar(char cChar)
{
    Insert(false, &cChar, 1);
}

namespace
{
// Decimal digits of a magnitude, most significant first; returns the count.
u32 FormatDecimal(u64 uMagnitude, bool bNegative, char* pcOut)
{
    // The longest 64-bit magnitude has 20 digits, and a sign makes 21.
    char acDigits[24];
    u32 uNumDigits = 0;
    // The body runs once even for zero, which therefore gives "0" and not an empty text. Digits
    // come out lowest first, so the sign is put last and the copy below turns the order round.
    do
    {
        acDigits[uNumDigits++] = static_cast<char>('0' + uMagnitude % 10);
        uMagnitude /= 10;
    } while (uMagnitude);
    if (bNegative)
        acDigits[uNumDigits++] = '-';
    for (u32 i = 0; i < uNumDigits; ++i)
        pcOut[i] = acDigits[uNumDigits - 1 - i];
    return uNumDigits;
}

// Negates in unsigned arithmetic, because the lowest s64 has no positive counterpart and negating
// it as signed would overflow. For -5 the cast gives 2^64 - 5, and subtracting that from 0 leaves
// 5.
u64 Magnitude(s64 iValue)
{
    return iValue < 0 ? 0u - static_cast<u64>(iValue) : static_cast<u64>(iValue);
}
} // namespace

void Kelto_String::AppendInt(int iValue)
{
    char acText[24];
    // FormatDecimal fills acText while the arguments are evaluated, so the digits are in place
    // before Insert reads them.
    Insert(false, acText, FormatDecimal(Magnitude(iValue), iValue < 0, acText));
}

void Kelto_String::AppendFormattedInt(int iValue, const char* pcFormat)
{
    char acText[64];
    const int iCount = Kelto_PrintfToBfr(acText, pcFormat, sizeof(acText), true, iValue);
    // A zero or negative result becomes a count of 0, on which Insert does nothing.
    Insert(false, acText, iCount > 0 ? static_cast<u32>(iCount) : 0u);
}

void Kelto_String::ToLower()
{
    Kelto_StringUtil::ToLower(m_pcBuffer);
}

void Kelto_String::Reverse()
{
    Kelto_StringUtil::Reverse(m_pcBuffer);
}

// Turns each run of slashes of either kind into one backslash and drops a leading run, but keeps
// one at the end: "//a/\b/" becomes "a\b\".
void Kelto_String::NormalisePathSeparators()
{
    if (!m_pcBuffer)
        return;
    // Compacts in place. uOut never gets ahead of uIn, so no character is overwritten before it
    // has been read.
    u32 uOut = 0;
    bool bInSeparatorRun = true; // separators at the very start are dropped
    for (u32 uIn = 0; uIn < m_uLength; ++uIn)
    {
        const char c = m_pcBuffer[uIn];
        if (c == '/' || c == '\\')
        {
            if (!bInSeparatorRun)
                m_pcBuffer[uOut++] = '\\';
            bInSeparatorRun = true;
        }
        else
        {
            m_pcBuffer[uOut++] = c;
            bInSeparatorRun = false;
        }
    }
    m_pcBuffer[uOut] = 0;
    m_uLength = uOut;
    // Records only the part in use; the block itself is not reallocated, and Insert later sizes
    // its new block from this value.
    m_uBufferSize = uOut + 1;
}

Kelto_String operator+(const Kelto_String& xLeft, const Kelto_String& xRight)
{
    Kelto_String xResult(xLeft);
    xResult += xRight;
    return xResult;
}

// Tokens are separated by spaces and matched without case anywhere in the text, in any order, and
// they may overlap: "red car" is satisfied by "CARED". Tokens made only of spaces ask for nothing
// and give true.
bool ContainsAllTokens(const Kelto_String& xText, const Kelto_String& xTokens)
{
    const char* pcTokens = xTokens.GetString();
    if (xTokens.IsEmpty())
        return true;
    const char* pcText = xText.GetString() ? xText.GetString() : "";
    const std::size_t uTextLength = std::strlen(pcText);
    while (*pcTokens)
    {
        while (*pcTokens == ' ')
            ++pcTokens;
        const char* pcTokenEnd = pcTokens;
        while (*pcTokenEnd && *pcTokenEnd != ' ')
            ++pcTokenEnd;
        const std::size_t uTokenLength = static_cast<std::size_t>(pcTokenEnd - pcTokens);
        if (uTokenLength)
        {
            bool bFound = false;
            // Adding the token length to the position, rather than subtracting it from the text
            // length, avoids an unsigned wrap when the token is longer than the text.
            for (std::size_t uAt = 0; !bFound && uAt + uTokenLength <= uTextLength; ++uAt)
                bFound = strncasecmp(pcText + uAt, pcTokens, uTokenLength) == 0;
            if (!bFound)
                return false;
        }
        // Continues at the space or terminator that ended the token; trailing spaces then give a
        // zero-length token, which is skipped.
        pcTokens = pcTokenEnd;
    }
    return true;
}

// ---- Kelto_StringUtil: number texts and new buffers ----

namespace Kelto_StringUtil
{
// Like the other number functions here, this appends to xResult and does not replace what it
// holds.
void IntToString(int iValue, Kelto_String& xResult)
{
    Int64ToString(iValue, xResult);
}

void UIntToString(u32 uValue, Kelto_String& xResult)
{
    UInt64ToString(uValue, xResult);
}

void Int64ToString(s64 iValue, Kelto_String& xResult)
{
    char acText[24];
    xResult.Append(acText, FormatDecimal(Magnitude(iValue), iValue < 0, acText));
}

void UInt64ToString(u64 uValue, Kelto_String& xResult)
{
    char acText[24];
    xResult.Append(acText, FormatDecimal(uValue, false, acText));
}

void IntToStringFormatted(int iValue, const char* pcFormat, Kelto_String& xResult)
{
    char acText[64];
    Kelto_PrintfToBfr(acText, pcFormat, sizeof(acText), true, iValue);
    xResult += acText;
}

void FloatToString(float fValue, Kelto_String& xResult)
{
    // The largest float has 39 digits before the point, so with the sign, the point and six
    // decimals it takes 47 characters.
    char acText[64];
    Kelto_PrintfToBfr(acText, "%.6f", sizeof(acText), true, static_cast<double>(fValue));
    xResult += acText;
}

void FloatToStringFormatted(float fValue, const char* pcFormat, Kelto_String& xResult)
{
    char acText[64];
    Kelto_PrintfToBfr(acText, pcFormat, sizeof(acText), true, static_cast<double>(fValue));
    xResult += acText;
}

void VectorToString(const Kelto_Vector_3& xVector, Kelto_String& xResult)
{
    char acText[128];
    Kelto_PrintfToBfr(acText, "( %.6f, %.6f, %.6f )", sizeof(acText), true, static_cast<double>(xVector.x),
                      static_cast<double>(xVector.y), static_cast<double>(xVector.z));
    xResult += acText;
}

// Units step by 1024 and gain decimals as they grow: 512 gives "512", 2048 gives "2 K" and 1572864
// gives "1.5 M". The result is appended.
void MemorySizeToString(u64 uBytes, Kelto_String& xResult)
{
    char acText[32];
    if (uBytes < 1024u)
        Kelto_PrintfToBfr(acText, "%u", sizeof(acText), true, static_cast<u32>(uBytes));
    else if (uBytes < 1048576u)
        Kelto_PrintfToBfr(acText, "%.0f K", sizeof(acText), true, static_cast<double>(uBytes) / 1024.0);
    else if (uBytes < 1073741824u)
        Kelto_PrintfToBfr(acText, "%.1f M", sizeof(acText), true, static_cast<double>(uBytes) / 1048576.0);
    else
        Kelto_PrintfToBfr(acText, "%.2f G", sizeof(acText), true, static_cast<double>(uBytes) / 1073741824.0);
    xResult += acText;
}

// The memory reports recognise blocks allocated from this file as texts.
char* Duplicate(const char* szText)
{
    if (!szText)
        return nullptr;
    const std::size_t uSize = std::strlen(szText) + 1;
    char* pcNew = KELTO_NEW char[uSize];
    if (pcNew)
        std::memcpy(pcNew, szText, uSize);
    return pcNew;
}

// The length is in characters, so it is multiplied by the character size for the copy; the extra
// one carries the terminator.
Kelto_UnicodeChar* Duplicate_Wide(const Kelto_UnicodeChar* wszText)
{
    if (!wszText)
        return nullptr;
    const std::size_t uSize = Length_Wide(wszText) + 1u;
    Kelto_UnicodeChar* pxNew = KELTO_NEW Kelto_UnicodeChar[uSize];
    if (pxNew)
        std::memcpy(pxNew, wszText, uSize * sizeof(Kelto_UnicodeChar));
    return pxNew;
}

// Returns a new block that the caller owns and leaves szText unchanged. Replacing 3 characters at
// 2 in "abcdef" with "XY" gives a length of 6 - 3 + 2 = 5 and the text "abXYf". A null replacement
// simply removes the range.
char* ReplaceRange(const char* szText, u32 uToReplaceStart, u32 uToReplaceLen, const char* szReplacement)
{
    if (!szText)
        return nullptr;
    const u64 uOriginalLen = std::strlen(szText);
    KELTO_ASSERT(static_cast<u64>(uToReplaceStart) + uToReplaceLen <= uOriginalLen,
                 "uToReplaceStart + uToReplaceLen <= uOriginalLen");
    // A range past the end is cut to the text.
    const u64 uStart = uToReplaceStart < uOriginalLen ? uToReplaceStart : uOriginalLen;
    // uStart is already within the text, so the remaining length cannot wrap, and comparing
    // against it avoids adding start and length.
    const u64 uRangeLen = uToReplaceLen < uOriginalLen - uStart ? uToReplaceLen : uOriginalLen - uStart;
    const u64 uReplacementLen = szReplacement ? std::strlen(szReplacement) : 0;
    const u64 uNewLen = uOriginalLen - uRangeLen + uReplacementLen;
    char* pcNew = KELTO_NEW char[uNewLen + 1];
    if (!pcNew)
        return nullptr;
    std::memcpy(pcNew, szText, uStart);
    if (uReplacementLen)
        std::memcpy(pcNew + uStart, szReplacement, uReplacementLen);
    std::memcpy(pcNew + uStart + uReplacementLen, szText + uStart + uRangeLen, uOriginalLen - uStart - uRangeLen);
    pcNew[uNewLen] = 0;
    return pcNew;
}

char* ReplaceFirst(const char* szText, const char* szPattern, const char* szReplacement)
{
    if (!szText)
        return nullptr;
    int iOffset = 0;
    // With nothing to replace the result is still a new copy, so the caller releases it the same
    // way in both cases.
    if (!szPattern || !*szPattern || !Contains(szText, szPattern, &iOffset))
        return Duplicate(szText);
    return ReplaceRange(szText, static_cast<u32>(iOffset), static_cast<u32>(std::strlen(szPattern)), szReplacement);
}
} // namespace Kelto_StringUtil

// ---- Kelto_StringBuffer ----

namespace Kelto_StringBufferOps
{
void WriteToChunkStream(const char* pcBfr, Kelto_Chunk_Stream& xStream)
{
    // An empty buffer is stored as the marker word in place of a string; ReadFromChunkStream turns
    // that marker back into an empty text.
    if (pcBfr[0] == 0)
    {
        xStream << KELTO_CHUNK_NULL_STRING;
        return;
    }
    xStream.WriteChunkString(pcBfr, static_cast<u32>(std::strlen(pcBfr)));
}

void ReadFromChunkStream(char* pcBfr, u32 uLength, Kelto_Chunk_Stream& xStream)
{
    // Zero-filled so that the four bytes examined below are defined even when the text read is
    // shorter than that.
    char acText[256] = {};
    xStream.ReadString(acText, sizeof(acText));
    u32 uFirstWord;
    // Copied rather than read through a cast pointer, since a char array need not be aligned for a
    // u32.
    std::memcpy(&uFirstWord, acText, 4);
    if (uFirstWord == KELTO_CHUNK_NULL_STRING)
        pcBfr[0] = 0;
    else
        Assign(pcBfr, uLength, acText);
}

// Gives out-of-range accesses a place to land. It is reset on each call, so an earlier stray write
// is not read back, and it is per thread, so threads do not share it.
char& ScratchChar()
{
    static thread_local char s_cScratch;
    s_cScratch = 0;
    return s_cScratch;
}

// Stops at uLength, so an unterminated buffer gives uLength and is not read past its end.
u32 GetLength(const char* pcBfr, u32 uLength)
{
    u32 uNum = 0;
    while (uNum < uLength && pcBfr[uNum])
        ++uNum;
    return uNum;
}

// uLength must be at least 1, as the last byte is written unconditionally. Passing the text
// through "%s" keeps percent signs in it from being taken as formats.
void Assign(char* pcBfr, u32 uLength, const char* pcText)
{
    Kelto_PrintfToBfr(pcBfr, "%s", uLength, true, pcText);
    pcBfr[uLength - 1] = 0;
}

void Assign(char* pcBfr, u32 uLength, const char* pcText, u32 uCount)
{
    // The size counts the terminator: a count of 3 in a buffer of 8 gives 4. Testing first also
    // keeps uCount + 1 from wrapping.
    const u32 uSize = uCount < uLength ? uCount + 1 : uLength;
    Kelto_PrintfToBfr(pcBfr, "%s", uSize, true, pcText);
    pcBfr[uLength - 1] = 0;
}

void AppendFormatVaList(char* pcBfr, u32 uLength, const char* pcFormat, va_list xArgs)
{
    const u32 uCurrent = GetLength(pcBfr, uLength);
    // A buffer with no terminator has no room, so nothing is appended and its last character is
    // then replaced by the terminator.
    if (uCurrent < uLength)
        Kelto_PrintfToBfr_VaList(pcBfr + uCurrent, pcFormat, xArgs, uLength - uCurrent, true);
    pcBfr[uLength - 1] = 0;
}

void FormatVaList(char* pcBfr, u32 uLength, const char* pcFormat, va_list xArgs)
{
    Kelto_PrintfToBfr_VaList(pcBfr, pcFormat, xArgs, uLength, true);
    pcBfr[uLength - 1] = 0;
}

namespace
{
// Supplies the va_list that AppendFormatVaList needs, so the typed append functions below can pass
// plain arguments.
void AppendFormatted(char* pcBfr, u32 uLength, const char* pcFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, pcFormat);
    AppendFormatVaList(pcBfr, uLength, pcFormat, xArgs);
    va_end(xArgs);
}
} // namespace

void AppendText(char* pcBfr, u32 uLength, const char* pcText)
{
    AppendFormatted(pcBfr, uLength, "%s", pcText);
}

void AppendInt(char* pcBfr, u32 uLength, int iValue)
{
    AppendFormatted(pcBfr, uLength, "%d", iValue);
}

void AppendFloat(char* pcBfr, u32 uLength, float fValue)
{
    AppendFormatted(pcBfr, uLength, "%.6f", static_cast<double>(fValue));
}

void AppendChar(char* pcBfr, u32 uLength, char cChar)
{
    // A zero character makes this an empty text, so it appends nothing.
    const char acText[2] = {cChar, 0};
    AppendFormatted(pcBfr, uLength, "%s", acText);
}

int CompareIgnoringExtension(const char* pcBfr, const char* pcText, bool bCaseInsensitive)
{
    const char* pcDot = std::strrchr(pcBfr, '.');
    if (!pcDot || !pcText)
        return Kelto_StringUtil::Compare(pcBfr, pcText, bCaseInsensitive);
    // The dot is included in the count, so a text that merely begins with the same name does not
    // match: "ab.x" differs from "abc.x" at the third character.
    const std::size_t uNum = static_cast<std::size_t>(pcDot - pcBfr) + 1;
    return bCaseInsensitive ? strncasecmp(pcBfr, pcText, uNum) : std::strncmp(pcBfr, pcText, uNum);
}

// The terminator ends the search before it is compared, so looking for character 0 gives -1.
int FindChar(const char* pcBfr, u32 uLength, char cChar)
{
    for (u32 i = 0; i < uLength && pcBfr[i]; ++i)
        if (pcBfr[i] == cChar)
            return static_cast<int>(i);
    return -1;
}

int ReverseFindChar(const char* pcBfr, u32 uLength, char cChar)
{
    // The index runs one above the character tested, so the unsigned counter can stop at 0 without
    // wrapping.
    for (u32 i = GetLength(pcBfr, uLength); i > 0; --i)
        if (pcBfr[i - 1] == cChar)
            return static_cast<int>(i - 1);
    return -1;
}

void Trim(char* pcBfr, u32 uLength, u32 uFlags)
{
    const char* szNewBfr = Kelto_StringUtil::Trim(pcBfr, uFlags);
    KELTO_ASSERT(( szNewBfr != NULL ), "Trim gave no text");
    if (!szNewBfr)
        return;
    const u32 uNewLen = Kelto_StringUtil::Length(szNewBfr);
    KELTO_ASSERT(( uNewLen < uLength ), "Trimmed text does not fit");
    if (uNewLen >= uLength)
        return;
    // The trimmed text may lie inside pcBfr, so the move has to allow overlap; the extra character
    // is the terminator.
    std::memmove(pcBfr, szNewBfr, uNewLen + 1);
}

// Returns offsets into pcBfr, with the dot and the separator left out of the parts. For
// "dir/file.txt" the extension starts at 9, the path length is 3, and the name starts at 4 with
// length 4. For "a.b/c" the extension is "b/c" and the name "a".
bool FindPathParts(const char* pcBfr, PathParts& xParts)
{
    xParts = PathParts();
    if (!pcBfr[0])
        return false;
    u32 uEnd = Kelto_StringUtil::Length(pcBfr);
    // A dot inside a directory name counts when the file name has none.
    for (u32 i = uEnd; i > 0; --i)
    {
        if (pcBfr[i - 1] == '.')
        {
            xParts.bHasExtension = true;
            xParts.uExtensionStart = i;
            uEnd = i - 1;
            break;
        }
    }
    // Starts from uEnd, which the dot search may have moved back, so separators after that dot are
    // ignored.
    for (u32 i = uEnd; i > 0; --i)
    {
        if (pcBfr[i - 1] == '/' || pcBfr[i - 1] == '\\')
        {
            xParts.bHasSeparator = true;
            xParts.uPathLength = i - 1;
            xParts.uNameStart = i;
            break;
        }
    }
    xParts.uNameLength = uEnd - xParts.uNameStart;
    return true;
}
} // namespace Kelto_StringBufferOps

// Outputs that are null are skipped. The directory is left untouched when there is no separator, a
// missing extension becomes "", and a name of no characters becomes a null string. The result is
// false only when this string is null.
bool Kelto_String::SplitPath(Kelto_String* pxDirectory, Kelto_String* pxName, Kelto_String* pxExtension) const
{
    if (!m_pcBuffer)
        return false;
    Kelto_StringBufferOps::PathParts xParts;
    // The parts are offsets, not pointers, so they apply equally to the copy made next.
    Kelto_StringBufferOps::FindPathParts(m_pcBuffer, xParts);
    // Read through a copy: an output may be this very string.
    const Kelto_String xCopy(*this);
    if (pxExtension)
    {
        if (xParts.bHasExtension)
            *pxExtension = xCopy.m_pcBuffer + xParts.uExtensionStart;
        else
            pxExtension->MakeEmpty();
    }
    if (pxName)
        *pxName = Kelto_String(xCopy.m_pcBuffer + xParts.uNameStart, xParts.uNameLength);
    if (pxDirectory && xParts.bHasSeparator)
        *pxDirectory = Kelto_String(xCopy.m_pcBuffer, xParts.uPathLength);
    return true;
}

// Cuts at the last dot wherever it stands, even before a separator: "a.b/c" becomes "a". A null
// string has length 0, so the loop never touches its buffer.
bool Kelto_String::RemoveExtension()
{
    for (u32 i = m_uLength; i > 0; --i)
    {
        if (m_pcBuffer[i - 1] == '.')
        {
            m_pcBuffer[i - 1] = 0;
            // m_uBufferSize keeps its old value, so a later Insert allocates the spare room along
            // with the new text.
            m_uLength = i - 1;
            return true;
        }
    }
    return false;
}
