#ifndef KELTO_STRINGUTIL_H
#define KELTO_STRINGUTIL_H

// Free functions on zero-terminated 8-bit and 16-bit texts. Capacities are in
// characters of the text's own width, terminator included. Comparisons with a
// case flag sort a null or empty text before any other. Number parsing is
// strict: only the end of the text or white space may follow the number, and
// a value that does not fit its type is refused.

#include "kelto/independent/core/kelto_types.h"

namespace Kelto_StringUtil
{
// Silences the range reports of GetIntegralValue; only the unit tests set it.
extern bool bSuppressAsserts;

// Trim flags.
enum
{
    TRIM_LEADING = 1,
    TRIM_TRAILING = 2,
};

u32 Length(const char* szText);
u32 Length_Wide(const Kelto_UnicodeChar* wszText);

u32 Copy(char* szDest, const char* szSource, u32 uDestLen);
u32 Copy_Wide(Kelto_UnicodeChar* wszDest, const Kelto_UnicodeChar* wszSource, u32 uDestLen);
u32 Concatenate(char* szDest, const char* szSource, u32 uDestLen);
u32 Concatenate_Wide(Kelto_UnicodeChar* wszDest, const Kelto_UnicodeChar* wszSource, u32 uDestLen);

int Compare(const char* szA, const char* szB, bool bCaseInsensitive);
int Compare(const Kelto_UnicodeChar* wszA, const Kelto_UnicodeChar* wszB, bool bCaseInsensitive);
bool StartsWith(const char* szText, const char* szPrefix, bool bCaseInsensitive);
bool EndsWith(const char* szText, const char* szSuffix, bool bCaseInsensitive);
bool Contains(const char* szText, const char* szPattern, int* piOffset = nullptr);
bool Contains(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPattern, int* piOffset = nullptr);
bool Contains_CaseInsensitive(const char* szText, const char* szPattern, int* piOffset = nullptr);
bool Contains_CaseInsensitive(const Kelto_UnicodeChar* wszText, const Kelto_UnicodeChar* wszPattern,
                              int* piOffset = nullptr);
bool MatchesWildcard(const char* szText, const char* szPattern, bool bCaseInsensitive);
u32 CountInstancesOfCharacter(const char* szText, char cChar);
u32 CountInstancesOfCharacter(const Kelto_UnicodeChar* wszText, Kelto_UnicodeChar cChar);
u32 CountInstancesOfString(const char* szText, const char* szPattern);

// Start offset and length of the part with the given index of a text split by
// a separator; both outputs are 0 unless a part is found.
bool FindStringPartByIndex(const char* szString, const char* szSeparator, u32 uSeparatorLen, u32 uIndex,
                           u32* puStart, u32* puLength);
bool FindStringPartByIndex(const char* szString, char cSeparator, u32 uIndex, u32* puStart, u32* puLength);
bool FindStringPartByIndex(const Kelto_UnicodeChar* wszString, Kelto_UnicodeChar cSeparator, u32 uIndex,
                           u32* puStart, u32* puLength);

void ToLower(char* szText);
void ToUpper(char* szText);
void Reverse(char* szText);
void ReplaceCharacter(char* szText, char cFind, char cReplace);
u32 ReplaceCharacter(Kelto_UnicodeChar* wszText, Kelto_UnicodeChar cFind, Kelto_UnicodeChar cReplace);
char* Trim(char* szText, u32 uFlags);
Kelto_UnicodeChar* Trim(Kelto_UnicodeChar* wszText, u32 uFlags);
const char* FindTrimmed(const char* szText, u32 uFlags, u32* puLength);
const Kelto_UnicodeChar* FindTrimmed(const Kelto_UnicodeChar* wszText, u32 uFlags, u32* puLength);
char* StripQuotes(char* szText);
Kelto_UnicodeChar* StripQuotes(Kelto_UnicodeChar* wszText);
const char* FindUnquoted(const char* szText, u32* puLength);
const Kelto_UnicodeChar* FindUnquoted(const Kelto_UnicodeChar* wszText, u32* puLength);
bool RemoveExtension(char* szText);
bool ReplaceExtension(char* szText, const char* szNewExtension, u32 uBufferLen);
bool StripPath(char* szText);

// New buffers, owned by the caller and released with delete[].
char* Duplicate(const char* szText);
Kelto_UnicodeChar* Duplicate_Wide(const Kelto_UnicodeChar* wszText);
char* ReplaceRange(const char* szText, u32 uToReplaceStart, u32 uToReplaceLen, const char* szReplacement);
char* ReplaceFirst(const char* szText, const char* szPattern, const char* szReplacement);

// Parsing: the output is written only on success.
bool GetFloatValue(const char* szToConvert, float* pfValue);
bool GetFloatValue(const Kelto_UnicodeChar* wszToConvert, float* pfValue);
bool GetIntValue(const char* szToConvert, int* piValue, bool bHex = false);
bool GetIntValue(const Kelto_UnicodeChar* wszToConvert, int* piValue, bool bHex = false);
bool GetBoolValue(const char* szToConvert, bool* pbValue);
bool GetBoolValue(const Kelto_UnicodeChar* wszToConvert, bool* pbValue);
// Instantiated for u8, u32, u64 and s8.
template <typename T>
bool GetIntegralValue(const char* szToConvert, T* piValue, bool bHex = false);
extern template bool GetIntegralValue<u8>(const char*, u8*, bool);
extern template bool GetIntegralValue<u32>(const char*, u32*, bool);
extern template bool GetIntegralValue<u64>(const char*, u64*, bool);
extern template bool GetIntegralValue<s8>(const char*, s8*, bool);

// UTF-8 at the edges. Code points above 0xFFFF travel as surrogate pairs in
// 16-bit text and as 4-byte sequences in UTF-8. Neither direction splits a
// character or reads past a terminator. Malformed UTF-8 decodes to U+FFFD
// without a report: it comes from outside.
u32 WideToUTF8(const Kelto_UnicodeChar* wszSource, char* pcDest, u32 uDestSize);
u32 UTF8ToWide(const char* pcSource, Kelto_UnicodeChar* wszDest, u32 uDestCount);
u32 GetUTF8Size(const Kelto_UnicodeChar* wszText);
u32 GetUTF8WideLength(const char* pcText);
// Whether the text is UTF-8 throughout (no overlong form, surrogate, stray or
// truncated sequence); the decoders above put U+FFFD where it is not.
bool IsValidUTF8(const char* pcText);
// Outside text on its way to a terminal, the console or a log: control
// characters (C0 but tab and line feed, DEL, C1) become U+FFFD, so no escape
// sequence of the text acts on whoever reads it.
void ReplaceControlCharacters_Wide(Kelto_UnicodeChar* wszText);
} // namespace Kelto_StringUtil

#endif
