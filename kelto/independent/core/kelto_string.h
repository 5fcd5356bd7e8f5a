#ifndef KELTO_STRING_H
#define KELTO_STRING_H

// Kelto_String: an owned, zero-terminated 8-bit heap text that allocates
// exactly what its text needs (no spare capacity, every append reallocates).
// Kelto_StringBuffer: a fixed-capacity text inside its owner that never
// allocates; every write goes through the engine printf and is cut at the
// capacity less one. Comparisons are case-insensitive unless asked otherwise;
// a null or empty text sorts before any other.

#include <cstdarg>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

// String buffers carry this header's file name so that the memory reports
// can recognise them and print their text.
inline char* Kelto_String_AllocateBuffer(u32 uNumBytes)
{
    return KELTO_NEW char[uNumBytes];
}

class Kelto_Chunk_Stream;
class Kelto_Vector_3;

class Kelto_String
{
public:
    Kelto_String();
    Kelto_String(const char* pcText);
    Kelto_String(const char* pcText, u32 uCount);
    Kelto_String(const Kelto_String& xOther);
    ~Kelto_String();

    void Clear();
    void MakeEmpty();

    Kelto_String& operator=(const char* pcText);
    Kelto_String& operator=(const Kelto_String& xOther);

    const char* GetString() const { return m_pcBuffer; }
    char* GetBuffer() { return m_pcBuffer; }
    u32 GetLength() const { return m_uLength; }
    bool IsEmpty() const { return !m_pcBuffer || !m_pcBuffer[0]; }
    bool IsNull() const { return m_uBufferSize == 0; }

    Kelto_Hash_ID GetHashID() const { return Kelto_GetHashID(m_pcBuffer); }
    Kelto_Hash_ID GetHash() const { return Kelto_GetHashID(m_pcBuffer); }
    Kelto_Hash_ID GetHash_IgnoreExtension() const { return Kelto_GetHashID_NoExtension(m_pcBuffer); }

    int Compare(const char* pcText, bool bCaseInsensitive = true) const;
    int Compare(const Kelto_String& xOther, bool bCaseInsensitive = true) const;
    bool operator==(const Kelto_String& xOther) const { return Compare(xOther.m_pcBuffer, true) == 0; }
    bool operator==(const char* pcText) const { return Compare(pcText, true) == 0; }
    // Case-insensitive, like operator==, so sorted texts find each other whatever their case.
    bool operator<(const Kelto_String& xOther) const { return Compare(xOther.m_pcBuffer, true) < 0; }
    bool StartsWith(const char* pcPrefix, bool bCaseInsensitive = true) const;
    bool EndsWith(const char* pcSuffix, bool bCaseInsensitive = true) const;
    bool Contains(const char* pcPattern, int* piOffset = nullptr) const;
    // The texts up to and including the own text's last "." must match.
    bool EqualsIgnoringExtension(const char* pcText) const;

    // The terminator's place (index == length) may be written.
    char& operator[](int iIndex);

    Kelto_String SubString(u32 uStart, u32 uCount) const;

    void Append(const char* pcText, u32 uCount);
    Kelto_String& operator+=(const char* pcText);
    Kelto_String& operator+=(const Kelto_String& xOther);
    void Prepend(const char* pcText, u32 uCount);
    void AppendChar(char cChar);
    void AppendInt(int iValue);
    void AppendFormattedInt(int iValue, const char* pcFormat);

    void ToLower();
    void Reverse();
    // "/" becomes "\", runs of separators become one, leading ones are dropped.
    void NormalisePathSeparators();

    // Each output is optional; false only for a null string. The extension is the text
    // behind the last "." (emptied when there is none); the name runs from behind the last
    // "\" or "/" before it; the directory, left unchanged without a separator, up to it.
    bool SplitPath(Kelto_String* pxDirectory, Kelto_String* pxName, Kelto_String* pxExtension) const;
    // Cuts the text at its last "."; false (unchanged) when there is none.
    bool RemoveExtension();

private:
    // Copies the text before the old buffer is released, so a text that lies
    // inside this string's own buffer is appended or prepended correctly.
    void Insert(bool bAtFront, const char* pcText, u32 uCount);

    char* m_pcBuffer;
    u32 m_uLength;
    u32 m_uBufferSize;
};

Kelto_String operator+(const Kelto_String& xLeft, const Kelto_String& xRight);
// True when every blank-separated token occurs in the text, ignoring case.
bool ContainsAllTokens(const Kelto_String& xText, const Kelto_String& xTokens);

namespace Kelto_StringUtil
{
// Fill an empty string with the text of a number.
void IntToString(int iValue, Kelto_String& xResult);
void UIntToString(u32 uValue, Kelto_String& xResult);
void Int64ToString(s64 iValue, Kelto_String& xResult);
void UInt64ToString(u64 uValue, Kelto_String& xResult);
void IntToStringFormatted(int iValue, const char* pcFormat, Kelto_String& xResult);
void FloatToString(float fValue, Kelto_String& xResult);
void FloatToStringFormatted(float fValue, const char* pcFormat, Kelto_String& xResult);
// "1023", "2 K", "1.5 M", "3.00 G".
void MemorySizeToString(u64 uBytes, Kelto_String& xResult);
// "( x, y, z )" with six decimals each.
void VectorToString(const Kelto_Vector_3& xVector, Kelto_String& xResult);
} // namespace Kelto_StringUtil

// Non-template work of Kelto_StringBuffer, shared by every capacity.
namespace Kelto_StringBufferOps
{
void Assign(char* pcBfr, u32 uLength, const char* pcText);
void Assign(char* pcBfr, u32 uLength, const char* pcText, u32 uCount);
void AppendFormatVaList(char* pcBfr, u32 uLength, const char* pcFormat, va_list xArgs);
void FormatVaList(char* pcBfr, u32 uLength, const char* pcFormat, va_list xArgs);
void AppendText(char* pcBfr, u32 uLength, const char* pcText);
void AppendInt(char* pcBfr, u32 uLength, int iValue);
void AppendFloat(char* pcBfr, u32 uLength, float fValue);
void AppendChar(char* pcBfr, u32 uLength, char cChar);
u32 GetLength(const char* pcBfr, u32 uLength);
int CompareIgnoringExtension(const char* pcBfr, const char* pcText, bool bCaseInsensitive);
int FindChar(const char* pcBfr, u32 uLength, char cChar);
int ReverseFindChar(const char* pcBfr, u32 uLength, char cChar);
void Trim(char* pcBfr, u32 uLength, u32 uFlags);
// The chunk-stream string form; a blank text travels as the null-string marker.
void WriteToChunkStream(const char* pcBfr, Kelto_Chunk_Stream& xStream);
void ReadFromChunkStream(char* pcBfr, u32 uLength, Kelto_Chunk_Stream& xStream);

struct PathParts
{
    u32 uPathLength;
    u32 uNameStart;
    u32 uNameLength;
    u32 uExtensionStart;
    bool bHasSeparator;
    bool bHasExtension;
};
bool FindPathParts(const char* pcBfr, PathParts& xParts);

// Out-of-range writable indices are handed this instead of a place outside the array.
char& ScratchChar();
} // namespace Kelto_StringBufferOps

template <u32 uLength>
class Kelto_StringBuffer
{
    static_assert(uLength > 0, "a string buffer needs room for its terminator");

public:
    Kelto_StringBuffer() { m_acBuffer[0] = 0; }
    Kelto_StringBuffer(const char* pcText) { Kelto_StringBufferOps::Assign(m_acBuffer, uLength, pcText); }

    Kelto_StringBuffer& operator=(const char* pcText)
    {
        Kelto_StringBufferOps::Assign(m_acBuffer, uLength, pcText);
        return *this;
    }
    void Assign(const char* pcText) { Kelto_StringBufferOps::Assign(m_acBuffer, uLength, pcText); }
    void Assign(const char* pcText, u32 uCount) { Kelto_StringBufferOps::Assign(m_acBuffer, uLength, pcText, uCount); }
    void Clear() { m_acBuffer[0] = 0; }

    Kelto_StringBuffer& operator+=(const char* pcText)
    {
        Kelto_StringBufferOps::AppendText(m_acBuffer, uLength, pcText);
        return *this;
    }
    Kelto_StringBuffer& operator+=(char cChar)
    {
        Kelto_StringBufferOps::AppendChar(m_acBuffer, uLength, cChar);
        return *this;
    }
    Kelto_StringBuffer& operator+=(int iValue)
    {
        Kelto_StringBufferOps::AppendInt(m_acBuffer, uLength, iValue);
        return *this;
    }
    Kelto_StringBuffer& operator+=(float fValue)
    {
        Kelto_StringBufferOps::AppendFloat(m_acBuffer, uLength, fValue);
        return *this;
    }
    Kelto_StringBuffer operator+(const char* pcText) const
    {
        Kelto_StringBuffer xResult(*this);
        xResult += pcText;
        return xResult;
    }
    void AppendFormat(const char* pcFormat, ...)
    {
        va_list xArgs;
        va_start(xArgs, pcFormat);
        Kelto_StringBufferOps::AppendFormatVaList(m_acBuffer, uLength, pcFormat, xArgs);
        va_end(xArgs);
    }
    void Format(const char* pcFormat, ...)
    {
        va_list xArgs;
        va_start(xArgs, pcFormat);
        Kelto_StringBufferOps::FormatVaList(m_acBuffer, uLength, pcFormat, xArgs);
        va_end(xArgs);
    }

    const char* GetString() const { return m_acBuffer; }
    u32 GetLength() const { return Kelto_StringBufferOps::GetLength(m_acBuffer, uLength); }
    u32 GetMaxLength() const { return uLength; }
    bool IsBlank() const { return m_acBuffer[0] == 0; }
    Kelto_Hash_ID GetHash() const { return Kelto_GetHashID(m_acBuffer); }
    Kelto_Hash_ID GetHash_IgnoreExtension() const { return Kelto_GetHashID_NoExtension(m_acBuffer); }

    char& operator[](int iIndex)
    {
        if (iIndex < 0 || iIndex >= static_cast<int>(uLength))
        {
            KELTO_ASSERT(( ( iIndex >= 0 ) && ( iIndex < (int)uLength ) ), "Index out of range");
            return Kelto_StringBufferOps::ScratchChar();
        }
        return m_acBuffer[iIndex];
    }
    char operator[](int iIndex) const
    {
        if (iIndex < 0 || iIndex >= static_cast<int>(uLength))
        {
            KELTO_ASSERT(( (iIndex >= 0 ) && ( iIndex < (int)uLength ) ), "Index out of range");
            return 0;
        }
        return m_acBuffer[iIndex];
    }

    int Compare(const char* pcText, bool bCaseInsensitive = true) const;
    bool operator==(const char* pcText) const { return Compare(pcText) == 0; }
    bool operator!=(const char* pcText) const { return Compare(pcText) != 0; }
    bool operator<(const char* pcText) const { return Compare(pcText) < 0; }
    bool operator>(const char* pcText) const { return Compare(pcText) > 0; }
    int CompareIgnoringExtension(const char* pcText, bool bCaseInsensitive = true) const
    {
        return Kelto_StringBufferOps::CompareIgnoringExtension(m_acBuffer, pcText, bCaseInsensitive);
    }
    bool EqualsIgnoringExtension(const char* pcText, bool bCaseInsensitive = true) const
    {
        return CompareIgnoringExtension(pcText, bCaseInsensitive) == 0;
    }
    bool LessThanIgnoringExtension(const char* pcText, bool bCaseInsensitive = true) const
    {
        return CompareIgnoringExtension(pcText, bCaseInsensitive) < 0;
    }
    bool GreaterThanIgnoringExtension(const char* pcText, bool bCaseInsensitive = true) const
    {
        return CompareIgnoringExtension(pcText, bCaseInsensitive) > 0;
    }
    bool StartsWith(const char* pcText, bool bCaseInsensitive = true) const;
    bool EndsWith(const char* pcText, bool bCaseInsensitive = true) const;
    bool Contains(const char* pcText, int* piPosition = nullptr) const;
    int FindChar(char cChar) const { return Kelto_StringBufferOps::FindChar(m_acBuffer, uLength, cChar); }
    int ReverseFindChar(char cChar) const { return Kelto_StringBufferOps::ReverseFindChar(m_acBuffer, uLength, cChar); }

    bool GetIntValue(int* piValue, bool bHex = false) const;
    bool GetFloatValue(float* pfValue) const;
    bool GetBoolValue(bool* pbValue) const;

    void ToLower();
    void ToUpper();
    void ReplaceCharacter(char cFind, char cReplace);
    void Trim(u32 uFlags) { Kelto_StringBufferOps::Trim(m_acBuffer, uLength, uFlags); }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
    {
        Kelto_StringBufferOps::WriteToChunkStream(m_acBuffer, xStream);
    }
    // A longer stored text is cut to the capacity.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
    {
        Kelto_StringBufferOps::ReadFromChunkStream(m_acBuffer, uLength, xStream);
    }
    void Truncate(u32 uNewLength) { m_acBuffer[uNewLength < uLength - 1 ? uNewLength : uLength - 1] = 0; }

    // Each output is optional. A blank text gives false and changes nothing;
    // the path is left unchanged when the text has no separator.
    bool SplitPath(Kelto_StringBuffer* pxPath, Kelto_StringBuffer* pxFileName, Kelto_StringBuffer* pxExtension) const
    {
        Kelto_StringBufferOps::PathParts xParts;
        if (!Kelto_StringBufferOps::FindPathParts(m_acBuffer, xParts))
            return false;
        // Read through a copy: an output may be this very buffer.
        const Kelto_StringBuffer xCopy(*this);
        if (pxExtension)
        {
            if (xParts.bHasExtension)
                pxExtension->Assign(xCopy.m_acBuffer + xParts.uExtensionStart);
            else
                pxExtension->Clear();
        }
        if (pxFileName)
            pxFileName->Assign(xCopy.m_acBuffer + xParts.uNameStart, xParts.uNameLength);
        if (pxPath && xParts.bHasSeparator)
            pxPath->Assign(xCopy.m_acBuffer, xParts.uPathLength);
        return true;
    }

private:
    char m_acBuffer[uLength];
};

template <u32 uLength>
int Kelto_StringBuffer<uLength>::Compare(const char* pcText, bool bCaseInsensitive) const
{
    return Kelto_StringUtil::Compare(m_acBuffer, pcText, bCaseInsensitive);
}
template <u32 uLength>
bool Kelto_StringBuffer<uLength>::StartsWith(const char* pcText, bool bCaseInsensitive) const
{
    return Kelto_StringUtil::StartsWith(m_acBuffer, pcText, bCaseInsensitive);
}
template <u32 uLength>
bool Kelto_StringBuffer<uLength>::EndsWith(const char* pcText, bool bCaseInsensitive) const
{
    return Kelto_StringUtil::EndsWith(m_acBuffer, pcText, bCaseInsensitive);
}
template <u32 uLength>
bool Kelto_StringBuffer<uLength>::Contains(const char* pcText, int* piPosition) const
{
    return Kelto_StringUtil::Contains(m_acBuffer, pcText, piPosition);
}
template <u32 uLength>
bool Kelto_StringBuffer<uLength>::GetIntValue(int* piValue, bool bHex) const
{
    return Kelto_StringUtil::GetIntValue(m_acBuffer, piValue, bHex);
}
template <u32 uLength>
bool Kelto_StringBuffer<uLength>::GetFloatValue(float* pfValue) const
{
    return Kelto_StringUtil::GetFloatValue(m_acBuffer, pfValue);
}
template <u32 uLength>
bool Kelto_StringBuffer<uLength>::GetBoolValue(bool* pbValue) const
{
    return Kelto_StringUtil::GetBoolValue(m_acBuffer, pbValue);
}
template <u32 uLength>
void Kelto_StringBuffer<uLength>::ToLower()
{
    Kelto_StringUtil::ToLower(m_acBuffer);
}
template <u32 uLength>
void Kelto_StringBuffer<uLength>::ToUpper()
{
    Kelto_StringUtil::ToUpper(m_acBuffer);
}
template <u32 uLength>
void Kelto_StringBuffer<uLength>::ReplaceCharacter(char cFind, char cReplace)
{
    Kelto_StringUtil::ReplaceCharacter(m_acBuffer, cFind, cReplace);
}

#endif
