/*
 * Loads a level's attractors from its file, and saves and restores their flags. Static objects
 * register the readers and the writer under their chunk IDs, so the loader and the save code reach
 * them through those tables. A level load fills the attractor system in stored order: link table,
 * compiled entries, relative entries, tree. The in-game state holds flags alone, matched to
 * attractors by array position, so it can be applied only once the level with the same counts is
 * loaded.
 */
#include "kelto/independent/chunksystem/kelto_chunk_attractors.h"

#include <cstring>
#include <new>
#include <vector>

#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_chunkbuffer_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"

namespace
{

bool ReadAttractorsChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Attractors::FromHeader(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xAttractors(KELTO_CHUNK_ID('A', 'T', 'R', 'T'), &ReadAttractorsChunk);

bool ReadInGameChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_Attractors_InGame xRecord;
    // The record is exactly 16 bytes (asserted in the header), so this takes four words from
    // puHeader.
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(xStream);
}

// Registers both directions of "ATIG" from its constructor, so the one static object below is
// enough to connect them.
struct InGameRegistrar
{
    InGameRegistrar()
    {
        Kelto_LoadAndSave::SetSaveChunkReader(KELTO_CHUNK_ID('A', 'T', 'I', 'G'), &ReadInGameChunk);
        Kelto_LoadAndSave::SetSaveChunkWriter(KELTO_CHUNK_ID('A', 'T', 'I', 'G'),
                                              &Kelto_Chunk_Attractors_InGame::WriteToSaveBlock);
    }
};
const InGameRegistrar g_xInGame;

// The fewest bytes an entry of the version takes (no first-link index).
u32 MinimumEntryBytes(u32 uVersion, bool bRelative)
{
    // Value, radius, two nodes, ID and link count make 40 bytes. Version 6 brings a compiled entry
    // to 56 and a relative one to 84. The sum must follow ReadEntry: counting too much here would
    // refuse good chunks.
    u32 uBytes = 4 + 4 + 12 + 12 + 4 + 4;
    if (bRelative)
        uBytes += 4 + 12 + 12;
    if (uVersion >= 5)
        uBytes += 12;
    if (uVersion >= 6)
        uBytes += 4;
    return uBytes;
}

// Tests a count before anything is allocated for it. It uses the smallest entry size, so passing
// does not prove that the entries fit; Process looks for an overrun after reading them.
bool CountFits(s32 iCount, u32 uVersion, bool bRelative, const Kelto_Chunk_Stream& rxStream)
{
    // Zero and negative counts pass, and the callers then allocate nothing.
    if (iCount <= 0)
        return true;
    // The product needs 64 bits: 100,000,000 entries of 56 bytes are 5,600,000,000, which would
    // wrap to 1,305,032,704 in a u32 and could pass.
    const u64 uNeeded = static_cast<u64>(iCount) * MinimumEntryBytes(uVersion, bRelative);
    if (uNeeded <= rxStream.GetBytesLeft())
        return true;
    KELTO_ASSERTF(false, "Attractor chunk: %d %s attractors do not fit the %u bytes left of the chunk", iCount,
                  bRelative ? "relative" : "compiled", rxStream.GetBytesLeft());
    return false;
}

// Reads one entry of either kind, in stored order. For a relative attractor pxRelative is the same
// object as rxAttractor; for a compiled one it is null. Nothing here tests for the end of the
// chunk: Process does so once, after its loops.
void ReadEntry(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_Attractor_System& rxHandler,
               Kelto_Attractor_Compiled& rxAttractor, Kelto_Attractor_Relative* pxRelative)
{
    u32 uValue = 0;
    f32 fRadius = 1.0f;
    Kelto_Vector_3 axNodes[2];
    u32 uID = 0;
    rxStream >> uValue >> fRadius >> axNodes[0] >> axNodes[1] >> uID;
    rxAttractor.SetDataWord(uValue);
    rxAttractor.SetRadius(fRadius);
    rxAttractor.SetNode(0, axNodes[0]);
    rxAttractor.SetNode(1, axNodes[1]);
    rxAttractor.SetID(uID);
    // Cleared first, so that an entry without links, or with a range refused below, ends up with
    // none.
    rxAttractor.SetLinks(0, nullptr);
    // A repeated ID is reported by the index and stays reachable through its array.
    rxHandler.AddToIndex(&rxAttractor);

    u32 uNumLinks = 0;
    rxStream >> uNumLinks;
    if (uNumLinks > 0)
    {
        // The index is stored only when there are links, and is read before the range is judged so
        // that the following fields stay aligned. With a table of 10 links, first 8 and count 2
        // reach 10 and pass; count 3 is refused.
        u32 uFirstLink = 0;
        rxStream >> uFirstLink;
        // Links must lie inside the level's table; a range past its end keeps no links.
        if (static_cast<u64>(uFirstLink) + uNumLinks <= rxHandler.GetNumLinks())
            rxAttractor.SetLinks(uNumLinks, rxHandler.GetLinkTable() + uFirstLink);
        else
            KELTO_ASSERTF(false, "Attractor %u: links %u to %u lie beyond the level's %u links; it keeps none", uID,
                          uFirstLink, (u32)(uFirstLink + uNumLinks - 1), rxHandler.GetNumLinks());
    }
    if (pxRelative)
    {
        u32 uParentGuid = 0;
        Kelto_Vector_3 axLocal[2];
        rxStream >> uParentGuid >> axLocal[0] >> axLocal[1];
        pxRelative->SetParentGuid(uParentGuid);
        pxRelative->SetLocalNode(0, axLocal[0]);
        pxRelative->SetLocalNode(1, axLocal[1]);
    }
    if (uVersion >= 5)
    {
        Kelto_Vector_3 xDirection;
        rxStream >> xDirection;
        rxAttractor.SetDirection(xDirection);
    }
    u32 uFlags = 1;
    if (uVersion >= 6)
        rxStream >> uFlags;
    rxAttractor.SetFlags(uFlags);
}

// Undoes a partly read chunk: the level keeps no attractor of it.
bool Refuse(Kelto_Attractor_System& rxHandler)
{
    // The attractors point into the link table, so they are cleared before the table is dropped.
    rxHandler.Clear();
    rxHandler.SetLinkTable(0, nullptr);
    return false;
}

// Reads one saved array of flags, which must have the loaded level's count.
bool ReadSavedFlags(Kelto_Chunk_Stream& rxStream, u32& ruBytesLeft, s32 iLoadedCount, std::vector<u32>& rauFlags)
{
    // ruBytesLeft is a budget that both arrays share: each read is checked against it and then
    // deducted. With 3 compiled and 2 relative flags in 28 bytes, the first call uses 4 + 12 and
    // leaves 12, and the second uses 4 + 8.
    s32 iSavedCount = 0;
    if (ruBytesLeft < 4)
    {
        KELTO_ASSERT(false, "Attractor in-game state chunk ends before its count");
        return false;
    }
    rxStream >> iSavedCount;
    ruBytesLeft -= 4;
    if (iSavedCount != iLoadedCount)
    {
        KELTO_ASSERT(false, "Incorrect number of attractors (env hooks) in game state chunk");
        return false;
    }
    if (iSavedCount <= 0)
        return true;
    if (static_cast<u64>(iSavedCount) * 4 > ruBytesLeft)
    {
        KELTO_ASSERTF(false, "Attractor in-game state chunk: %d flags do not fit the %u bytes left", iSavedCount,
                      ruBytesLeft);
        return false;
    }
    rauFlags.resize(static_cast<u32>(iSavedCount));
    for (u32& ruFlags : rauFlags)
        rxStream >> ruFlags;
    ruBytesLeft -= static_cast<u32>(iSavedCount) * 4;
    return true;
}

// Both arrays are checked before either is applied, so a refused chunk changes nothing.
bool ReadInGameState(Kelto_Chunk_Stream& rxStream, u32 uBytes)
{
    Kelto_Attractor_System* pxHandler = Kelto_Attractor_System::GetInstance();
    if (!pxHandler)
        return false;
    std::vector<u32> auCompiled;
    std::vector<u32> auRelative;
    // The calls run left to right, which is the stored order, and a failure in the first stops the
    // second from reading.
    if (!ReadSavedFlags(rxStream, uBytes, pxHandler->GetNumCompiledAttractors(), auCompiled) ||
        !ReadSavedFlags(rxStream, uBytes, pxHandler->GetNumRelativeAttractors(), auRelative))
        return false;
    // ReadSavedFlags accepted the counts only because they equal the loaded ones, so each index
    // here has an attractor.
    for (u32 u = 0; u < auCompiled.size(); ++u)
        pxHandler->GetCompiledAttractor(static_cast<s32>(u))->SetFlags(auCompiled[u]);
    for (u32 u = 0; u < auRelative.size(); ++u)
        pxHandler->GetRelativeAttractor(static_cast<s32>(u))->SetFlags(auRelative[u]);
    return true;
}

} // namespace

Kelto_Chunk_Attractors Kelto_Chunk_Attractors::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_Attractors xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

// Up to SetLinkTable a failure can just return, as the system is still untouched. From there on
// every failure goes through Refuse, which drops the table and the entries read so far together.
bool Kelto_Chunk_Attractors::Process(s32 iFileHandle) const
{
    u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion < OLDEST_VERSION)
    {
        KELTO_ASSERT(false, "Old version of attractor chunk not supported. Level will need to be re-exported");
        return false;
    }
    // A newer version is reported, then read with the version 6 layout.
    if (uVersion > CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Wrong version number");
        uVersion = CHUNK_VERSION;
    }
    Kelto_Attractor_System* pxHandler = Kelto_Attractor_System::GetInstance();
    if (!pxHandler)
        return false;
    // A second attractor chunk would replace arrays that the index and the game still point into.
    // A link table alone (a level reset keeps one loaded without attractors) has no users and
    // is replaced.
    if (pxHandler->GetNumCompiledAttractors() > 0 || pxHandler->GetNumRelativeAttractors() > 0)
    {
        KELTO_ASSERT(false, "Error, attractor data already loaded");
        return false;
    }

    // The stored size includes the 16-byte header: 216 gives a body of 200. A size of 16 or less,
    // negative ones included, gives an empty body.
    Kelto_Chunk_Body_Stream xStream(iFileHandle, m_xHeader.m_iSize > 16 ? static_cast<u32>(m_xHeader.m_iSize) - 16 : 0);
    u32 uNumLinks = 0;
    xStream >> uNumLinks;
    // Checked before allocating, and in 64 bits: 1,073,741,824 links times 4 would wrap to 0 in a
    // u32.
    if (static_cast<u64>(uNumLinks) * 4 > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Attractor chunk: %u links do not fit the %u bytes left of the chunk", uNumLinks,
                      xStream.GetBytesLeft());
        return false;
    }
    u32* puLinks = nullptr;
    if (uNumLinks > 0)
    {
        puLinks = new (std::nothrow) u32[uNumLinks];
        if (!puLinks)
            return false;
        for (u32 u = 0; u < uNumLinks; ++u)
            xStream >> puLinks[u];
    }
    // The table must be in place before any entry is read, because ReadEntry checks link ranges
    // against it and stores pointers into it. With no links this still replaces a table left from
    // before.
    pxHandler->SetLinkTable(uNumLinks, puLinks);

    s32 iNumCompiled = 0;
    xStream >> iNumCompiled;
    if (!CountFits(iNumCompiled, uVersion, false, xStream))
        return Refuse(*pxHandler);
    if (iNumCompiled > 0 && !pxHandler->AllocateCompiledAttractors(iNumCompiled))
        return Refuse(*pxHandler);
    // Looping to the system's own count, known to be 0 before the allocation, means a zero or
    // negative stored count reads no entries.
    for (s32 i = 0; i < pxHandler->GetNumCompiledAttractors(); ++i)
        ReadEntry(xStream, uVersion, *pxHandler, *pxHandler->GetCompiledAttractor(i), nullptr);

    // Version 3 has no relative count, so reading one would take the first bytes of the tree.
    if (uVersion >= 4)
    {
        s32 iNumRelative = 0;
        xStream >> iNumRelative;
        if (!CountFits(iNumRelative, uVersion, true, xStream))
            return Refuse(*pxHandler);
        if (iNumRelative > 0 && !pxHandler->AllocateRelativeAttractors(iNumRelative))
            return Refuse(*pxHandler);
        for (s32 i = 0; i < pxHandler->GetNumRelativeAttractors(); ++i)
        {
            Kelto_Attractor_Relative* pxRelative = pxHandler->GetRelativeAttractor(i);
            ReadEntry(xStream, uVersion, *pxHandler, *pxRelative, pxRelative);
        }
    }
    // First-link indices are not in the minimum size: 10 compiled version 6 entries pass CountFits
    // with 560 bytes but need 600 if all have links. The test comes before the tree so that the
    // tree is not read from an exhausted stream.
    if (xStream.HasOverrun())
    {
        KELTO_ASSERT(false, "Attractor chunk ends inside its attractors");
        return Refuse(*pxHandler);
    }
    if (!pxHandler->GetTree().ReadFromChunkStream(xStream))
        return Refuse(*pxHandler);
    return true;
}

bool Kelto_Chunk_Attractors_InGame::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion >= 1)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for attractor (env hook) in-game state", (int)m_xHeader.m_uVersion);
        return false;
    }
    return ReadInGameState(rxStream, rxStream.GetBytesLeft());
}

bool Kelto_Chunk_Attractors_InGame::Process(const u8* pucBody, u32 uBodyBytes) const
{
    if (m_xHeader.m_uVersion >= 1)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for attractor (env hook) in-game state", (int)m_xHeader.m_uVersion);
        return false;
    }
    // With a length of 0 the first count is refused before the null pointer is read.
    if (!pucBody)
        uBodyBytes = 0;
    // The buffer stream has no end of its own: every read is checked against uBodyBytes first.
    const u8* pucCursor = pucBody;
    Kelto_Chunk_ChunkBuffer_Stream xStream(&pucCursor);
    return ReadInGameState(xStream, uBodyBytes);
}

void Kelto_Chunk_Attractors_InGame::Write(Kelto_Chunk_Stream& rxStream)
{
    if (!Kelto_Attractor_System::IsCreated())
        return;
    Kelto_Attractor_System* pxHandler = Kelto_Attractor_System::GetInstance();
    rxStream.BeginChunk(KELTO_CHUNK_ID('A', 'T', 'I', 'G'), VERSION, 0);
    // Counts and flags must keep the order that ReadInGameState expects, compiled before relative.
    rxStream << pxHandler->GetNumCompiledAttractors();
    for (s32 i = 0; i < pxHandler->GetNumCompiledAttractors(); ++i)
        rxStream << pxHandler->GetCompiledAttractor(i)->GetFlags();
    rxStream << pxHandler->GetNumRelativeAttractors();
    for (s32 i = 0; i < pxHandler->GetNumRelativeAttractors(); ++i)
        rxStream << pxHandler->GetRelativeAttractor(i)->GetFlags();
    rxStream.EndChunk();
}

bool Kelto_Chunk_Attractors_InGame::WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(xStream);
    // Write returns nothing, so a failure is learned from the save block afterwards.
    return !pxSaveBlock->HasWriteFailed();
}
