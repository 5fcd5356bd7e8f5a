#ifndef KELTO_ENDIAN_H
#define KELTO_ENDIAN_H

#include "kelto/independent/core/kelto_types.h"

// Reverses the bytes at p for sizes 2, 4 and 8; other sizes up to 8 change
// nothing, larger ones are reported.
void Kelto_Endian_Swap(void* p, u32 uSize);

inline u16 Kelto_Endian_Swap16(u16 u) { return static_cast<u16>((u >> 8) | (u << 8)); }
inline u32 Kelto_Endian_Swap32(u32 u) { return __builtin_bswap32(u); }
// A little-endian 32-bit value of a byte format, read or written byte by byte.
inline u32 Kelto_Endian_LoadLE32(const u8* puc)
{
    return (u32)puc[0] | ((u32)puc[1] << 8) | ((u32)puc[2] << 16) | ((u32)puc[3] << 24);
}
inline void Kelto_Endian_StoreLE32(u8* puc, u32 u)
{
    puc[0] = (u8)u;
    puc[1] = (u8)(u >> 8);
    puc[2] = (u8)(u >> 16);
    puc[3] = (u8)(u >> 24);
}

// A little-endian 32-bit float of a byte format, bit for bit.
inline f32 Kelto_Endian_LoadLEF32(const u8* puc)
{
    const u32 u = Kelto_Endian_LoadLE32(puc);
    f32 f;
    __builtin_memcpy(&f, &u, 4);
    return f;
}
inline void Kelto_Endian_StoreLEF32(u8* puc, f32 f)
{
    u32 u;
    __builtin_memcpy(&u, &f, 4);
    Kelto_Endian_StoreLE32(puc, u);
}

#endif
