/*
 * Writes the running game's state into a save block as a sequence of tagged chunks and restores it
 * by reading them back in stored order. Three parallel arrays, indexed by the same chunk table,
 * hold header sizes, readers and writers; entities go through the chunk system instead, and codes
 * the table does not know go to the project's hooks. Save empties the block on any failure, and
 * Load reports success only when the stream reached its end marker. ResetSystems clears the live
 * state before a level loads and, on request, before a save does.
 */
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"
#include "kelto/independent/chunksystem/kelto_compressedsaveblock.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/decals/kelto_decal_system.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_dialogue_system.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "project/vesk/core/vesk_system.h"

namespace
{

// A row's position matters as much as its content: FindSaveChunk returns it, and it then indexes
// the reader and writer arrays.
struct SaveChunkEntry
{
    u32 uCode;
    // Bytes of header that ProcessNextChunk asks the stream for before the chunk's reader runs.
    u32 uHeaderSize;
};

// Codes of the save sequence with their declared header sizes.
constexpr SaveChunkEntry s_axSaveChunks[] = {
    {KELTO_CHUNK_ID('S', 'M', 'X', 'G'), 16}, {KELTO_CHUNK_ID('E', 'N', 'T', 'I'), 24},
    {KELTO_CHUNK_ID('S', 'M', 'G', 'M'), 16}, {KELTO_CHUNK_ID('D', 'Y', 'M', 'G'), 16},
    {KELTO_CHUNK_ID('S', 'B', 'I', 'G'), 16}, {KELTO_CHUNK_ID('D', 'L', 'I', 'G'), 16},
    {KELTO_CHUNK_ID('A', 'T', 'I', 'G'), 16},
};
constexpr u32 s_uNumSaveChunks = sizeof(s_axSaveChunks) / sizeof(s_axSaveChunks[0]);
// The default static message reader and writer sit at index 2 of their arrays. Moving this row
// without them would attach them to another chunk's code.
static_assert(s_axSaveChunks[2].uCode == KELTO_CHUNK_ID('S', 'M', 'G', 'M'), "the installed readers follow this table");
const u32 s_uEntityCode = KELTO_CHUNK_ID('E', 'N', 'T', 'I');

bool ReadStaticMessagesInGame(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_StaticMessages_InGame::Process(puHeader, xStream);
}

// In the order of s_axSaveChunks; the engine's own state chunks come installed.
Kelto_Chunk_StreamReader s_apfnSaveReaders[s_uNumSaveChunks] = {nullptr, nullptr, &ReadStaticMessagesInGame};
// A null slot writes nothing. The entity slot stays null, because Save writes entities straight
// from the entity list.
Kelto_LoadAndSave_ChunkWriter s_apfnSaveWriters[s_uNumSaveChunks] = {
    nullptr, nullptr, &Kelto_Chunk_StaticMessages_InGame::WriteToSaveBlock};
// Each hook is optional and is tested for null where it is called.
Kelto_LoadAndSave_ProjectHooks s_xProjectHooks = {nullptr, nullptr, nullptr, nullptr};
// Up while Load runs, including its optional ResetSystems; LoadLevel does not raise it.
bool s_bLoadingSave = false;

s32 FindSaveChunk(u32 uCode)
{
    for (u32 u = 0; u < s_uNumSaveChunks; ++u)
        if (s_axSaveChunks[u].uCode == uCode)
            return (s32)u;
    return -1;
}

// Guards the two setters. Entity chunks are refused because neither Save nor ProcessNextChunk
// consults the arrays for them, so an installed function would not be called.
s32 FindWritableSaveChunk(u32 uCode)
{
    const s32 iEntry = FindSaveChunk(uCode);
    if (iEntry < 0 || uCode == s_uEntityCode)
    {
        char acLetters[5];
        // The code is four characters packed into a u32, so its bytes plus a terminating zero
        // print as text.
        std::memcpy(acLetters, &uCode, 4);
        acLetters[4] = 0;
        KELTO_ASSERTF(false, "Chunk type '%s' is not an in-game state chunk", acLetters);
        return -1;
    }
    return iEntry;
}

// Gives no result: a write that fails inside a state writer reaches Save through the block's
// HasWriteFailed.
void WriteStateChunk(u32 uCode, Kelto_SaveBlockBase* pxSaveBlock)
{
    const s32 iEntry = FindSaveChunk(uCode);
    if (iEntry >= 0 && s_apfnSaveWriters[iEntry])
        s_apfnSaveWriters[iEntry](pxSaveBlock);
}

} // namespace

void Kelto_LoadAndSave::SetProjectHooks(const Kelto_LoadAndSave_ProjectHooks& xHooks)
{
    // Replaces the whole set; a hook left null in the new struct is removed.
    s_xProjectHooks = xHooks;
}

// Returns the previous reader so a caller can put it back later. Null can mean either that the
// code was refused or that the slot was empty.
Kelto_Chunk_StreamReader Kelto_LoadAndSave::SetSaveChunkReader(u32 uCode, Kelto_Chunk_StreamReader pfnReader)
{
    const s32 iEntry = FindWritableSaveChunk(uCode);
    if (iEntry < 0)
        return nullptr;
    Kelto_Chunk_StreamReader pfnOld = s_apfnSaveReaders[iEntry];
    s_apfnSaveReaders[iEntry] = pfnReader;
    return pfnOld;
}

Kelto_LoadAndSave_ChunkWriter Kelto_LoadAndSave::SetSaveChunkWriter(u32 uCode, Kelto_LoadAndSave_ChunkWriter pfnWriter)
{
    const s32 iEntry = FindWritableSaveChunk(uCode);
    if (iEntry < 0)
        return nullptr;
    Kelto_LoadAndSave_ChunkWriter pfnOld = s_apfnSaveWriters[iEntry];
    s_apfnSaveWriters[iEntry] = pfnWriter;
    return pfnOld;
}

bool Kelto_LoadAndSave::IsLoadingSave()
{
    return s_bLoadingSave;
}

// The block must be ready for writing on entry, since Save does not open it; SurveyCompression
// calls Reset(true) first. The order of the writes is also the order in which Load restores the
// state.
bool Kelto_LoadAndSave::Save(Kelto_SaveBlockBase* pxSaveBlock)
{
    if (!pxSaveBlock)
        return false;

    // A save without the game's leading chunk could not be told apart from the level it
    // belongs to, so its failure fails the save like any other.
    bool bSaved = !s_xProjectHooks.pfnWriteProfileChunk || s_xProjectHooks.pfnWriteProfileChunk(pxSaveBlock);
    WriteStateChunk(KELTO_CHUNK_ID('S', 'M', 'G', 'M'), pxSaveBlock);

    // One chunk for each entity in the list. They come before the state chunks below, so on
    // loading the entities are read first.
    for (Kelto_Classified_List_It<Kelto_Entity_Server> xIt(Kelto_Entity_Server::GetEntityList(), true); !xIt.Done();
         xIt.Next())
        Kelto_Chunk_Entity::WriteToSaveBlock(xIt.GetCurrent(), pxSaveBlock);

    WriteStateChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'G'), pxSaveBlock);
    WriteStateChunk(KELTO_CHUNK_ID('S', 'B', 'I', 'G'), pxSaveBlock);
    WriteStateChunk(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), pxSaveBlock);
    WriteStateChunk(KELTO_CHUNK_ID('S', 'M', 'X', 'G'), pxSaveBlock);
    WriteStateChunk(KELTO_CHUNK_ID('A', 'T', 'I', 'G'), pxSaveBlock);

    // Runs even if the profile chunk failed, but its success cannot turn an earlier failure back
    // into a success.
    if (s_xProjectHooks.pfnWriteProjectChunks && !s_xProjectHooks.pfnWriteProjectChunks(pxSaveBlock))
        bSaved = false;
    // Finish is skipped after a failure, because the block is emptied below anyway.
    if (bSaved)
        bSaved = pxSaveBlock->Finish();
    // Any write that failed on the way, through whichever stream, left a hole in the sequence.
    if (bSaved && !pxSaveBlock->HasWriteFailed())
        return true;
    // No magic, no chunks: a later Load refuses the block instead of restoring half a level.
    pxSaveBlock->Reset(false);
    return false;
}

// Consumes the magic, leaving the stream at the first chunk ID. Only the first five characters are
// compared, without regard to case, and the rest of the magic is read but not judged.
bool Kelto_LoadAndSave::CheckHeader(Kelto_Chunk_Stream& xStream)
{
    char acMagic[KELTO_SAVEBLOCK_MAGIC_SIZE] = {};
    const u32 uRead = xStream.Read(KELTO_SAVEBLOCK_MAGIC_SIZE, acMagic);
    bool bValid = uRead == KELTO_SAVEBLOCK_MAGIC_SIZE;
    static const char s_acWord[] = "kelto";
    for (u32 u = 0; bValid && u < 5; ++u)
    {
        char c = acMagic[u];
        // Folds ASCII capitals by hand: 'K' is 75, and 75 - 65 + 97 gives 107, 'k'. So "KELTO" and
        // "kelto" both pass.
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        bValid = c == s_acWord[u];
    }
    KELTO_ASSERT(bValid, "Not a valid Kelto file.");
    return bValid;
}

bool Kelto_LoadAndSave::Load(Kelto_SaveBlockBase* pxSaveBlock, bool bResetFirst)
{
    if (!pxSaveBlock)
        return false;
    s_bLoadingSave = true;
    Kelto_Chunk_SaveBlockReader_Stream xStream(pxSaveBlock);
    // Checked before anything is reset, so a block with a bad magic leaves the running game as it
    // was.
    if (!CheckHeader(xStream))
    {
        s_bLoadingSave = false;
        return false;
    }
    if (bResetFirst)
        ResetSystems();
    // The saved queue replaces the live one; a message still queued now would be sent twice.
    Kelto_StaticMessage_System::ClearDelayedMessages();
    // All the work happens in the condition. It turns false when the stream has no further chunk
    // ID to give or when nobody takes a chunk.
    while (ProcessNextChunk(xStream))
    {
    }
    s_bLoadingSave = false;
    // Anything short of the end marker (a broken chunk, a chunk the game refused, data cut
    // short) left part of the saved state unrestored.
    return xStream.GetState() == STREAM_FINISHED;
}

// Handles one chunk: reads its ID, picks a reader, reads the header, runs the reader and closes
// the chunk. True means that the loop may ask for another chunk, not that this one was restored.
bool Kelto_LoadAndSave::ProcessNextChunk(Kelto_Chunk_Stream& xStream)
{
    alignas(16) u32 auHeader[uKELTO_MAX_CHUNKHEADER_SIZE / 4];
    if (!xStream.GetNewChunkID(auHeader))
        return false;

    bool bResult = false;
    // At this point only the ID has been read, and it sits in the first word of the header buffer.
    const s32 iEntry = FindSaveChunk(auHeader[0]);
    if (iEntry >= 0)
    {
        // The entity reader is looked up in the chunk system, since its slot in s_apfnSaveReaders
        // stays null.
        Kelto_Chunk_StreamReader pfnReader =
            auHeader[0] == s_uEntityCode ? Kelto_Chunk_GetStreamReader(s_uEntityCode) : s_apfnSaveReaders[iEntry];
        // The header is read before the reader is tested, so a known chunk with no reader
        // installed still has its header consumed; it is then closed as failed.
        if (xStream.GetNewChunkHeader(auHeader, s_axSaveChunks[iEntry].uHeaderSize) && pfnReader)
            bResult = pfnReader(auHeader, xStream);
    }
    else
    {
        // The hook receives only the ID and must read the header itself if it needs more than
        // that.
        const bool bTaken =
            s_xProjectHooks.pfnProcessProjectChunk && s_xProjectHooks.pfnProcessProjectChunk(auHeader, xStream);
        if (!bTaken)
        {
            // The current chunk stays unfinished; loading ends here.
            s_bLoadingSave = false;
            return false;
        }
        bResult = true;
    }
    // A hook may accept a chunk without touching its header. The basic header is then read here,
    // before the chunk is closed.
    if (!xStream.IsHeaderRead() && xStream.GetState() == STREAM_READ_ID)
        xStream.GetNewChunkHeader(auHeader, KELTO_CHUNK_HEADER_SIZE);
    // A reader's failure is passed to the stream, which Load asks for its final state; the return
    // value below does not show it.
    xStream.EndChunkRead(bResult);
    return true;
}

// Shared by LoadLevel and Load, so a system whose state must not leak into the next level or save
// belongs here.
void Kelto_LoadAndSave::ResetSystems()
{
    Kelto_Entity_System::Reset();
    Kelto_StaticMessage_System::Reset();
    Kelto_Decal_System::Reset();
    Kelto_PFX_System::ClearAll();
    // No line of the old level or save plays on, and no notification of one reaches the new.
    Kelto_Dialogue_Data::ResetPlayHistory();
    Kelto_Dialogue_System::StopAll(true);
    // The music stops before a level or a save loads (a program without audio has none to stop).
    if (Kelto_Dynamic_Music_System::IsInitialised())
        Kelto_Dynamic_Music_System::Reset();
    Kelto_Sound_Mixer_System::ResetPresetStack();
    Kelto_FSFX_System::ClearAllHandlers();
    Kelto_CollisionFX_System::Reset();
    Vesk_System::Reset();
    Kelto_Shake_System::Reset();
    // The project's reset comes last, so it finds the engine systems above already cleared.
    if (s_xProjectHooks.pfnReset)
        s_xProjectHooks.pfnReset();
}

// The reset comes before the file is read, so a path that fails to load has already cost the old
// level's state.
bool Kelto_LoadAndSave::LoadLevel(const char* szPath)
{
    ResetSystems();
    return Kelto_Chunk_LoadFile(szPath);
}

// Tries every pair of window bits 8 to 15 and memory level 1 to 9, which means 72 full saves with
// all their hooks. It leaves the pair with the smallest total in force for later saves; the block
// itself holds the result of the last try, not of the best.
void Kelto_LoadAndSave::SurveyCompression(Kelto_CompressedSaveBlock* pxSaveBlock)
{
    if (!pxSaveBlock)
        return;
    const u32 uSavedWindowBits = Kelto_CompressedSaveBlock::GetWindowBits();
    const u32 uSavedMemLevel = Kelto_CompressedSaveBlock::GetMemLevel();
    Kelto_DebugPrintf("Mem\tWindow\tCompressed size\tTotal mem usage\n");
    u32 uBestWindowBits = 0;
    u32 uBestMemLevel = 0;
    // The largest u64, so the first save that succeeds becomes the best so far.
    u64 uBestTotal = ~0ull;
    for (u32 uWindowBits = 8; uWindowBits <= 15; ++uWindowBits)
    {
        for (u32 uMemLevel = 1; uMemLevel <= 9; ++uMemLevel)
        {
            // Both settings are in place before the block is reset and written, so one pair
            // governs the whole try.
            Kelto_CompressedSaveBlock::SetWindowBits(uWindowBits);
            Kelto_CompressedSaveBlock::SetMemLevel(uMemLevel);
            pxSaveBlock->Reset(true);
            // A save that did not fit says nothing about these settings (its block is empty).
            const bool bSaved = Save(pxSaveBlock);
            const u32 uCompressed = pxSaveBlock->GetCompressedSize();
            // Adds working memory to the compressed size. With 15 window bits and level 8, the two
            // shifts give 2^17 + 2^17 bytes, 256 Kb, on top of the data; with 8 and 1 they give
            // only 2 Kb.
            const u64 uTotal = (1ull << (uWindowBits + 2)) + uCompressed + (1ull << (uMemLevel + 9));
            Kelto_DebugPrintf("%2u\t%2u\t%3uKb\t%3uKb\n", uMemLevel, uWindowBits, uCompressed / 1024,
                              (u32)(uTotal / 1024));
            // The comparison is strict, so on a tie the earlier pair wins, the one with fewer
            // window bits or, at equal bits, the lower level.
            if (bSaved && uTotal < uBestTotal)
            {
                uBestTotal = uTotal;
                uBestWindowBits = uWindowBits;
                uBestMemLevel = uMemLevel;
            }
        }
    }
    // Zero can stand for "nothing found" because the search starts at 8.
    if (uBestWindowBits == 0)
    {
        // No combination could hold the state: the settings stay as they were.
        KELTO_ASSERT(false, "Kelto_LoadAndSave::SurveyCompression - no settings could save the level state");
        Kelto_CompressedSaveBlock::SetWindowBits(uSavedWindowBits);
        Kelto_CompressedSaveBlock::SetMemLevel(uSavedMemLevel);
        return;
    }
    Kelto_DebugPrintf("Best result - mem level %u, window bits %u, total mem used %uKb\n", uBestMemLevel,
                      uBestWindowBits, (u32)(uBestTotal / 1024));
    // Needed because the loop leaves the last pair tried, 15 and 9, in force.
    Kelto_CompressedSaveBlock::SetWindowBits(uBestWindowBits);
    Kelto_CompressedSaveBlock::SetMemLevel(uBestMemLevel);
}
