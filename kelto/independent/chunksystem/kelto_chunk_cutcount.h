#ifndef KELTO_CHUNK_CUTCOUNT_H
#define KELTO_CHUNK_CUTCOUNT_H

// How many chunks this thread has found claiming more bytes than their data holds (a file
// cut short, or a damaged size). Their readers go on with what is there; a caller that
// must know whether a file came whole compares the count before and after reading it.

#include "kelto/independent/core/kelto_types.h"

u32 Kelto_Chunk_GetCutChunkCount();

#endif
