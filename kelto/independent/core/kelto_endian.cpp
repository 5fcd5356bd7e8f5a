/*
 * Reverses a 2, 4 or 8 byte value in place by trading bytes from both ends inwards: 01 02 03 04
 * becomes 04 03 02 01.
 */
#include "kelto/independent/core/kelto_endian.h"

#include "kelto/independent/debugging/kelto_assert.h"

void Kelto_Endian_Swap(void* p, u32 uSize)
{
    KELTO_ASSERT(uSize <= 8, "Endian mangler cannot deal with types larger than 8 bytes.");
    if (uSize != 2 && uSize != 4 && uSize != 8)
        return;
    u8* pBytes = static_cast<u8*>(p);
    for (u32 i = 0; i < uSize / 2; ++i)
    {
        const u8 uc = pBytes[i];
        pBytes[i] = pBytes[uSize - 1 - i];
        pBytes[uSize - 1 - i] = uc;
    }
}
