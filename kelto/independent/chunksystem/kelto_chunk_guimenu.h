#ifndef KELTO_CHUNK_GUIMENU_H
#define KELTO_CHUNK_GUIMENU_H

// Readers of the GUI menu chunks, each a plain 16-byte header record read from the stream:
//   "UIMP" version 0: u32 value for the page's reader, u32 object type (1: menu page), the page;
//   "UIAU" version 0: the menu audio table;
//   "UIAN" versions 0-1: u32 count, then per sequence its name and data; version 1: then the
//          animator folders;
//   "UITP" version 0: the text page's name (a chunk string shorter than 200 bytes), u32 page ID.
// The menu system that takes their contents is not part of the server yet: each reader checks
// its version and reads what it can without it, and the loader skips the rest of the chunk.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_types.h"

struct Kelto_Chunk_GUIMenu
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_GUIMenu_Audio
{
    Kelto_Chunk_Header m_xHeader;
    // False whatever the version: the audio table reads as far as it knows, and the loader
    // skips the rest without a message.
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_GUIMenu_AnimatorSequences
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_GUIMenu_TextPage
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

static_assert(sizeof(Kelto_Chunk_GUIMenu) == 16 && sizeof(Kelto_Chunk_GUIMenu_Audio) == 16 &&
                  sizeof(Kelto_Chunk_GUIMenu_AnimatorSequences) == 16 && sizeof(Kelto_Chunk_GUIMenu_TextPage) == 16,
              "the menu chunks' header records are the plain 16-byte header");

#endif
