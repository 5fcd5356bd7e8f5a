/*
 * Turns names and raw bytes into hash IDs with one multiply-by-31 rule. The name functions pass
 * each character through NormaliseNameByte, so spellings that differ only in ASCII case or slash
 * direction get the same ID. The byte functions skip that step and start from their own seed.
 */
#include "kelto/independent/core/kelto_hashid.h"

#include <cstring>

namespace
{
const u32 uBYTE_HASH_SEED = 0x9E3779B9u;

// Folding and separator replacement, then the byte as a signed value.
inline s8 NormaliseNameByte(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c + 0x20);
    else if (c == '\\')
        c = '/';
    // The sign matters for bytes above 0x7F: 0xE9 becomes -23 and lowers the hash by 23.
    return static_cast<s8>(c);
}

inline u32 HashNameRange(u32 uHash, const char* pcText, const char* pcEnd)
{
    for (; pcText != pcEnd; ++pcText)
        uHash = uHash * 31u + static_cast<u32>(static_cast<s32>(NormaliseNameByte(*pcText)));
    return uHash;
}
} // namespace

// Hashing can be continued: "a" gives 97, and "b" seeded with 97 gives 97 * 31 + 98 = 3105, the
// same as "Ab" in one call. Null or empty text returns the seed.
Kelto_Hash_ID Kelto_GetHashID_FromSeed(u32 uSeed, const char* szString)
{
    if (!szString)
        return uSeed;
    u32 uHash = uSeed;
    for (; *szString; ++szString)
        uHash = uHash * 31u + static_cast<u32>(static_cast<s32>(NormaliseNameByte(*szString)));
    return uHash;
}

Kelto_Hash_ID Kelto_GetHashID(const char* szString)
{
    return Kelto_GetHashID_FromSeed(KELTO_HASH_ID_UNSET, szString);
}

Kelto_Hash_ID Kelto_GetHashID_NoExtension(const char* szString)
{
    if (!szString)
        return KELTO_HASH_ID_UNSET;
    const char* pcEnd = std::strrchr(szString, '.');
    if (!pcEnd)
        pcEnd = szString + std::strlen(szString);
    return HashNameRange(KELTO_HASH_ID_UNSET, szString, pcEnd);
}

Kelto_Hash_ID Kelto_GetHashID_BytesFromSeed(u32 uSeed, const void* pBytes, std::size_t uNumBytes)
{
    if (!pBytes)
        return uSeed;
    const u8* pucByte = static_cast<const u8*>(pBytes);
    u32 uHash = uSeed;
    for (std::size_t i = 0; i < uNumBytes; ++i)
        uHash = uHash * 31u + pucByte[i];
    return uHash;
}

Kelto_Hash_ID Kelto_GetHashID_Bytes(const void* pBytes, std::size_t uNumBytes)
{
    // Null or zero-length input returns the seed here, not KELTO_HASH_ID_UNSET.
    return Kelto_GetHashID_BytesFromSeed(uBYTE_HASH_SEED, pBytes, uNumBytes);
}

u64 Kelto_GetHashID64(const char* szString)
{
    if (!szString)
        return 0;
    u64 uHash = 0;
    // Sign extension to 64 bits keeps the low 32 bits equal to Kelto_GetHashID of the same text.
    for (; *szString; ++szString)
        uHash = uHash * 31u + static_cast<u64>(static_cast<s64>(NormaliseNameByte(*szString)));
    return uHash;
}
