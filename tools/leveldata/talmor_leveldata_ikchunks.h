#ifndef TALMOR_LEVELDATA_IKCHUNKS_H
#define TALMOR_LEVELDATA_IKCHUNKS_H

// The IK templates ("IKTM") of the generated IK test level: a body of a LOS leg, a marker hand and
// a tail that loads as it is; a template whose second chain has the unknown type 3, followed by a
// sound template of the same name (the first was deleted, so the second loads); and a template
// whose leg's bone IDs do not end with -1.

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 TALMOR_LEVELDATA_IK_AFTER_GUID = 8800;

struct Talmor_LevelData_IKChain
{
    s32 iType;
    std::vector<s32> aiBones;
    u32 uKey;
};

void Talmor_LevelData_WriteIKString(Kelto_Chunk_Stream& rxStream, const char* szText);

// A chain of common version 5 with every kind's newest fields.
void Talmor_LevelData_WriteIKChain(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_IKChain& rxChain);

void Talmor_LevelData_WriteIKTemplate(Kelto_Chunk_Stream& rxStream, const char* szName,
                                      const std::vector<Talmor_LevelData_IKChain>& axChains);

void Talmor_LevelData_WriteIKChunks(Kelto_Chunk_Stream& rxStream);

#endif
