#ifndef KELTO_ENDIAN_H
#define KELTO_ENDIAN_H

#include "kelto/independent/core/kelto_types.h"

// Reverses the bytes at p for sizes 2, 4 and 8; other sizes up to 8 change
// nothing, larger ones are reported.
void Kelto_Endian_Swap(void* p, u32 uSize);

inline u16 Kelto_Endian_Swap16(u16 u) { return static_cast<u16>((u >> 8) | (u << 8)); }
inline u32 Kelto_Endian_Swap32(u32 u) { return __builtin_bswap32(u); }

#endif
