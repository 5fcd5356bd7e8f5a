#ifndef VESK_CHUNK_BEHAVIOURTREES_H
#define VESK_CHUNK_BEHAVIOURTREES_H

// Readers of the AI's level chunks, each the plain 16-byte header record:
//   "VKBT" version 0: behaviour trees; flags bit 0 clear: s32 count and the tree records;
//          set: the tree importer's data (u32 version 0, s32 count, the records);
//   "VKBB" version 0: blackboard templates; flags bit 0 clear: s32 count and the templates;
//          set: the blackboard system's import data;
//   "VKAT" versions 0-3: game-scene anim templates; versions 0-1 an s32 count, 2-3 a u32
//          count, then per template its kind and block; versions 1 and 2 end with an s32.
// All three are installed with the loader.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_types.h"

struct Vesk_Chunk_BehaviourTrees
{
    Kelto_Chunk_Header m_xHeader;
    // The chunk's data; false when a tree fails to read or to register, or the data ends
    // early. Trees registered before the failure stay.
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Vesk_Chunk_Blackboards
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Vesk_Chunk_AnimTemplates
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

static_assert(sizeof(Vesk_Chunk_BehaviourTrees) == 16 && sizeof(Vesk_Chunk_Blackboards) == 16 &&
                  sizeof(Vesk_Chunk_AnimTemplates) == 16,
              "the AI chunks' header records are the plain 16-byte header");

#endif
