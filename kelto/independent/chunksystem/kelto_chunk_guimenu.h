#ifndef KELTO_CHUNK_GUIMENU_H
#define KELTO_CHUNK_GUIMENU_H

// Readers of the GUI menu chunks, each a plain 16-byte header record read from the stream:
//   "UIMP" version 0: u32 value for the page's reader, u32 object type (1: menu page), the page;
//   "UIAU" version 0: the menu audio table (Kelto_GUIMenu_Audio), read under the GUI lock;
//   "UIAN" versions 0-1: u32 count, then per sequence its name and data; version 1: then the
//          animator folders (Kelto_GUIMenu_Animator_Sequence::ReadChunk, under the GUI lock);
//   "UITP" version 0: the text page's name (a chunk string shorter than 200 bytes), u32 page ID.
// A reader refuses a version it does not know, and the loader skips the rest of that chunk.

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
    // Version 0 is read by the audio table: true unless it refused the chunk (reported);
    // false, reported, for any other version.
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
