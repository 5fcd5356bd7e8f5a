#ifndef KELTO_LOADANDSAVE_H
#define KELTO_LOADANDSAVE_H

// Saving and restoring the live state of a running level through a save block: the magic,
// the game's profile chunk, the static-message state, one "ENTI" chunk per saved entity, the
// in-game state of sound, music, dialogue and attractors, the game's own chunks and the end
// marker. Restoring resets the systems whose level state it replaces first.

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_SaveBlockBase;
class Kelto_CompressedSaveBlock;
class Kelto_Chunk_Stream;

// Writes one chunk of in-game state into a save block; false when the write failed.
typedef bool (*Kelto_LoadAndSave_ChunkWriter)(Kelto_SaveBlockBase* pxSaveBlock);

// The game's part of a level save, installed by the game before the first save or load
// (the game gives Kelto_LoadAndSave's Project_ functions).
struct Kelto_LoadAndSave_ProjectHooks
{
    // Project_WriteFirstChunks: the game's chunks before any engine chunk; false when they
    // could not be written, which fails the save.
    bool (*pfnWriteProfileChunk)(Kelto_SaveBlockBase* pxSaveBlock);
    // Project_WriteLastChunks: the game's chunks after the engine's; false fails the save.
    bool (*pfnWriteProjectChunks)(Kelto_SaveBlockBase* pxSaveBlock);
    // Project_ReadChunk: the game's save chunks; false for other codes.
    bool (*pfnProcessProjectChunk)(u32* puHeader, Kelto_Chunk_Stream& xStream);
    // Project_Reset.
    void (*pfnReset)();
};

class Kelto_LoadAndSave
{
public:
    // Appends the level state to a block the caller has reset. False when any part of it
    // could not be written; the block is then emptied (no magic), so that it can never be
    // loaded as a valid save.
    static bool Save(Kelto_SaveBlockBase* pxSaveBlock);
    // True only when the whole saved sequence up to its end marker was read.
    static bool Load(Kelto_SaveBlockBase* pxSaveBlock, bool bResetFirst);
    static bool CheckHeader(Kelto_Chunk_Stream& xStream);
    static bool ProcessNextChunk(Kelto_Chunk_Stream& xStream);
    static void ResetSystems();
    static bool LoadLevel(const char* szPath);
    static bool IsLoadingSave();
    // Finds the deflate settings with the smallest memory use for this level's state and
    // leaves them in force.
    static void SurveyCompression(Kelto_CompressedSaveBlock* pxSaveBlock);

    static void SetProjectHooks(const Kelto_LoadAndSave_ProjectHooks& xHooks);
    // The reader and writer of an in-game state chunk ("SMGM", "DYMG", "SBIG", "DLIG", "SMXG",
    // "ATIG"); "ENTI" chunks are read by the level loader's entity reader. Each returns the
    // function it replaces; a code outside the save-chunk table is reported and refused.
    static Kelto_Chunk_StreamReader SetSaveChunkReader(u32 uCode, Kelto_Chunk_StreamReader pfnReader);
    static Kelto_LoadAndSave_ChunkWriter SetSaveChunkWriter(u32 uCode, Kelto_LoadAndSave_ChunkWriter pfnWriter);

    // The game's answers, defined by the game and installed with SetProjectHooks.
    static bool Project_WriteFirstChunks(Kelto_SaveBlockBase* pxSaveBlock);
    static bool Project_WriteLastChunks(Kelto_SaveBlockBase* pxSaveBlock);
    static bool Project_ReadChunk(u32* puHeader, Kelto_Chunk_Stream& xStream);
    static void Project_Reset();
};

#endif
