#ifndef KELTO_CHUNK_HASHEDLOCALISEDTEXT_H
#define KELTO_CHUNK_HASHEDLOCALISEDTEXT_H

// Reader of the hashed localised text chunk "HTXT": one page of wide strings, looked up by
// page ID and string hash. The 20-byte header record holds the string count; the body is
// read straight from the file handle:
//   versions 1-2: u32 page ID, u32 byte size of the page's string buffer
//                 (version 0: the default page, and the body less 8 bytes per string);
//   per string:   u32 hash, u32 length n in 16-bit characters (its zero included), n characters;
//   version 2:    the source file name as a chunk string (dropped);
//   versions 1-2: u32 m, then m bytes (skipped).

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_CHUNK_HASHEDLOCALISEDTEXT_VERSION = 2;

struct Kelto_Chunk_HashedLocalisedText
{
    static constexpr u32 HEADER_SIZE = 20;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uNumStrings;

    // The record as the loader filled its header buffer.
    static Kelto_Chunk_HashedLocalisedText FromHeader(const u32* puHeader);

    // Fills a new page of hashed localised text. False when the chunk is refused or only
    // partly read: no strings, a page that is already loaded or cannot be made, counts and
    // sizes that do not fit the chunk, or strings that would need more room than the page's
    // stated buffer (the strings before them stay in the page).
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_HashedLocalisedText) == Kelto_Chunk_HashedLocalisedText::HEADER_SIZE,
              "the header record is a 20-byte file format");

#endif
