#ifndef KELTO_CHUNK_DLC_RETAILUNIT_H
#define KELTO_CHUNK_DLC_RETAILUNIT_H

// Reader of the retail-unit chunk "DLRU": one downloadable package, listed with the
// content system unless a unit of its blueprint type is listed already.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Kelto_Chunk_DLC_RetailUnit
{
public:
    static bool Process(u32* puHeader, Kelto_Chunk_Stream& rxStream);
};

#endif
