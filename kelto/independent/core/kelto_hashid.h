#ifndef KELTO_HASHID_H
#define KELTO_HASHID_H

// 32-bit IDs of names. The values are written into data files and compared
// with constants compiled into the game, so the rule must never change:
// h = h * 31 + c over the bytes, ASCII upper case folded to lower case, "\"
// read as "/", each byte added as a signed 8-bit value. The byte hash adds
// raw unsigned bytes and folds nothing.

#include <cstddef>

#include "kelto/independent/core/kelto_types.h"

typedef u32 Kelto_Hash_ID;

#define KELTO_HASH_ID_UNSET 0u

Kelto_Hash_ID Kelto_GetHashID(const char* szString);
Kelto_Hash_ID Kelto_GetHashID_FromSeed(u32 uSeed, const char* szString);
// Stops at the last "." of the whole text, even one inside a directory name.
Kelto_Hash_ID Kelto_GetHashID_NoExtension(const char* szString);
Kelto_Hash_ID Kelto_GetHashID_Bytes(const void* pBytes, std::size_t uNumBytes);
Kelto_Hash_ID Kelto_GetHashID_BytesFromSeed(u32 uSeed, const void* pBytes, std::size_t uNumBytes);
u64 Kelto_GetHashID64(const char* szString);

#endif
