/*
 * Packs container unique IDs into fewer bits when their value allows it and reads them back; the
 * tag written first tells the reader how many bits follow.
 */
#include "kelto/independent/entity/container/kelto_container_compression.h"

#include "kelto/independent/core/kelto_bitpacker.h"

namespace
{
enum UniqueIDTag : u32
{
    TAG_INVALID = 0,
    TAG_ONE_LEVEL = 1,
    TAG_TWO_LEVELS = 2,
    TAG_FULL = 3,
};
const u32 uTAG_BITS = 2;
const u32 uLEVEL_BITS = 6;
}

void Kelto_Container_Compression::WriteUniqueID(u32 uUniqueID, Kelto_BitPacker& xPacker)
{
    if (uUniqueID == INVALID_UNIQUE_ID)
        xPacker.Pack(TAG_INVALID, uTAG_BITS);
    else if (uUniqueID < 64)
    {
        xPacker.Pack(TAG_ONE_LEVEL, uTAG_BITS);
        xPacker.Pack(uUniqueID, uLEVEL_BITS);
    }
    else if (uUniqueID & ~0x3F3Fu)
    {
        // Bits outside 0x3F3F would be lost in two 6-bit levels: 64 sets one and goes in full,
        // while 0x0105 packs 5, then 1, and reads back as 5 + 1 * 256 = 261.
        xPacker.Pack(TAG_FULL, uTAG_BITS);
        xPacker.Pack(uUniqueID, 32);
    }
    else
    {
        xPacker.Pack(TAG_TWO_LEVELS, uTAG_BITS);
        xPacker.Pack(uUniqueID & 0x3F, uLEVEL_BITS);
        xPacker.Pack((uUniqueID >> 8) & 0x3F, uLEVEL_BITS);
    }
}

u32 Kelto_Container_Compression::ReadUniqueID(Kelto_BitUnpacker& xReader)
{
    switch (xReader.Unpack(uTAG_BITS))
    {
    case TAG_INVALID:
        return INVALID_UNIQUE_ID;
    case TAG_ONE_LEVEL:
        return xReader.Unpack(uLEVEL_BITS);
    case TAG_TWO_LEVELS:
    {
        // Read into a variable first, because C++ does not fix which operand of + is evaluated
        // first.
        const u32 uLow = xReader.Unpack(uLEVEL_BITS);
        return uLow + xReader.Unpack(uLEVEL_BITS) * 256;
    }
    default:
        return xReader.Unpack(32);
    }
}
