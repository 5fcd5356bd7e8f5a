#ifndef KELTO_CHUNK_FONT_H
#define KELTO_CHUNK_FONT_H

// The font chunks, read from the file handle, each with a plain 16-byte header:
//   "FONT" versions 3 and 4: a bitmap font, its name and height and per texture page the
//          page texture and the glyph rectangles of a range of characters;
//   "FNTK" version 0: the kerning table of the font loaded last.
// The font system and the texture management are reached through Kelto_Chunk_FontTarget;
// until it is installed the fonts are read, checked and dropped.

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/rendering/kelto_font.h"

// What the readers need of the font system (Kelto_Font_System) and the texture management.
class Kelto_Chunk_FontTarget
{
public:
    virtual ~Kelto_Chunk_FontTarget() {}
    // Kelto_Texture_Management::GetTextureIndex: -1 when no texture has the hash.
    virtual s32 GetTextureIndex(u32 uHash) = 0;
    // Kelto_Texture_Management::LoadTexture in the current resettable group.
    virtual s32 LoadTexture(const char* szName) = 0;
    // The font becomes the current one; false (the font dropped) when it cannot be added.
    virtual bool AddFont(std::unique_ptr<Kelto_Font>& rpxFont) = 0;
    // Null when no font is loaded.
    virtual Kelto_Font* GetCurrentFont() = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_FontTarget* pxTarget);
    static Kelto_Chunk_FontTarget* GetInstance();
};

struct Kelto_Chunk_Font
{
    Kelto_Chunk_Header m_xHeader;
    // False for a version other than 3 and 4 or a font that does not fit the chunk; true
    // otherwise, also when the font system could not take the font.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_Font) == 16, "the font header record is the plain 16-byte header");

struct Kelto_Chunk_Font_Kerning
{
    static const u32 VERSION = 0;

    Kelto_Chunk_Header m_xHeader;
    // False when the table does not fit the chunk.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_Font_Kerning) == 16, "the kerning header record is the plain 16-byte header");

#endif
