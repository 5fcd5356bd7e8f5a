#ifndef KELTO_CHUNK_TEXTURE_H
#define KELTO_CHUNK_TEXTURE_H

// The texture chunks:
//   "TEXT" versions 0-3 (20-byte header with the name count): the data file's texture names,
//          registered in order; their positions are the file's texture indices. Versions 0-2
//          also give each texture a material of its own (texture slot 0);
//   "TXFL" versions 0-1 (20-byte header with the count): a flag word per texture index;
//   "TXST" versions 0-1 (read from the file handle): the level's streaming textures;
//   "TXAN" versions 0-3: one texture animation, its sequences and frames;
//   "TTXT" versions 0-3 (20-byte header with the tile count): the tiles of one texture atlas;
//   "VTEX" version 0: volume textures, stepped over by the platform reader.
// The texture management, the streaming table and the tiled textures are reached through
// Kelto_Chunk_TextureTarget, the texture animations through Kelto_Chunk_TextureAnimationStore, the materials through
// Kelto_Chunk_MaterialSystem; until they are installed the records are read, checked and
// dropped.

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_textureanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"

static const u32 KELTO_CHUNK_TEXTURENAMES_VERSION = 3;
static const u32 KELTO_CHUNK_TEXTUREFLAGS_VERSION = 1;
static const u32 KELTO_CHUNK_TEXTUREANIMATION_VERSION = 3;
static const u32 KELTO_CHUNK_TILEDTEXTURE_VERSION = 3;
// The flag bits that old texture-flag chunks kept for the texture's material.
static const u32 KELTO_TEXTUREFLAGS_MATERIAL_BITS = 0x5E87u;

// What the texture readers need of the texture management (Kelto_Texture_Management), its
// streaming table and Kelto_TiledTextureManagement.
class Kelto_Chunk_TextureTarget
{
public:
    virtual ~Kelto_Chunk_TextureTarget() {}
    // Replaces the conversion list with n entries (under the texture table's mutex).
    virtual void MakeConversionList(u32 uEntries) = 0;
    virtual s32 GetCurrentGroup() = 0;
    // Registers the texture as file-local number uIndex: its ID, -1 for none.
    virtual s32 LoadTextureWithConversion(const char* szName, u32 uIndex, s32 iGroup) = 0;
    // The texture of a file-local number, -1 for none.
    virtual s32 ConvertOriginalIndex(s32 iTextureIndex) = 0;
    virtual u32 GetTextureFlags(s32 iTextureID) = 0;
    virtual void SetTextureFlags(s32 iTextureID, u32 uFlags) = 0;
    // -1 when no texture has the hash.
    virtual s32 GetTextureIndex(u32 uHash) = 0;
    virtual void SetStreamingFileName(const char* szName) = 0;
    virtual void SetWorldTextureCount(u32 uCount) = 0;
    // False when the streaming table has no entry uIndex.
    virtual bool SetStreamingEntry(u32 uIndex, u32 uHash, u32 uPlatformWord, u32 uSize, u32 uPlatformWord2) = 0;
    virtual void AddTile(const Kelto_TiledTexture& rxTile) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_TextureTarget* pxTarget);
    static Kelto_Chunk_TextureTarget* GetInstance();
};

// Where the "TXAN" reader keeps the animations: the texture-animation set installs itself;
// tests install their own.
class Kelto_Chunk_TextureAnimationStore
{
public:
    virtual ~Kelto_Chunk_TextureAnimationStore() {}
    // The name of the animation kept under the hash, null for none.
    virtual const char* FindTextureAnimation(u32 uHash) = 0;
    virtual void AddTextureAnimation(u32 uHash, std::unique_ptr<Kelto_TextureAnimation>& rpxAnimation) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_TextureAnimationStore* pxStore);
    static Kelto_Chunk_TextureAnimationStore* GetInstance();
};

struct Kelto_Chunk_TextureNames
{
    Kelto_Chunk_Header m_xHeader;
    s32 m_iNumberOfTextures;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};
struct Kelto_Chunk_TextureFlags
{
    Kelto_Chunk_Header m_xHeader;
    s32 m_iNumberOfTextures;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};
struct Kelto_Chunk_Texture_Streaming
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(s32 iFileHandle) const;
};
struct Kelto_Chunk_TextureAnimation
{
    Kelto_Chunk_Header m_xHeader;
    // False when an animation of the name's hash is already loaded.
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};
struct Kelto_Chunk_TiledTexture
{
    Kelto_Chunk_Header m_xHeader;
    s32 m_iNumberOfTiles;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};
struct Kelto_Chunk_VolumeTextureData
{
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};
static_assert(sizeof(Kelto_Chunk_TextureNames) == 20 && sizeof(Kelto_Chunk_TextureFlags) == 20 &&
                  sizeof(Kelto_Chunk_TiledTexture) == 20,
              "the texture names, flags and tiled texture header records are 20 bytes of the file");
static_assert(sizeof(Kelto_Chunk_Texture_Streaming) == 16 && sizeof(Kelto_Chunk_TextureAnimation) == 16 &&
                  sizeof(Kelto_Chunk_VolumeTextureData) == 16,
              "the streaming, animation and volume texture header records are the plain 16-byte header");

#endif
