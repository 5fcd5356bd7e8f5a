#ifndef KELTO_CONTAINER_COMPRESSION_H
#define KELTO_CONTAINER_COMPRESSION_H

// Container unique IDs on the wire: a 2-bit tag, then 0, 6, 12 or 32 bits.

#include "kelto/independent/core/kelto_types.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;

class Kelto_Container_Compression
{
public:
    static const u32 INVALID_UNIQUE_ID = 0xFFFFFFFFu;

    static void WriteUniqueID(u32 uUniqueID, Kelto_BitPacker& xPacker);
    static u32 ReadUniqueID(Kelto_BitUnpacker& xReader);
    static u32 GetMaxNumBitsForUniqueID() { return 34; }
};

#endif
