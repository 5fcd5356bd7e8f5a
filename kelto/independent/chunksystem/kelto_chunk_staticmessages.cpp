/*
 * Reads the level's table of static message blocks and saves and restores the queue of pending
 * messages. The table reader validates the header, allocates the blocks in the current handler and
 * lets each one read itself from the stream. ReadMessage decodes a single message: fixed fields
 * first, then a payload handed to the class registered for its type. The version being read is
 * kept in a file-wide variable, because block readers receive only the stream.
 */
#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_catalogue.h"

namespace
{
// Changed by Process, ReadMessage and SetCurrentVersion and not put back afterwards, so it names
// the version most recently read or set.
s32 g_iCurrentVersion = KELTO_CHUNK_STATICMESSAGES_VERSION;

bool ReadStaticMessagesChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_StaticMessages::Process(puHeader, xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xRegistrar(KELTO_CHUNK_ID('S', 'M', 'S', 'G'), &ReadStaticMessagesChunk);
} // namespace

// Word 2 of the header is the version and word 4 the block count, so puHeader must cover at least
// five words. The version is compared as signed: one with its top bit set is negative and refused
// as too old.
bool Kelto_Chunk_StaticMessages::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    const s32 Version = (s32)puHeader[2];
    const u32 uNumBlocks = puHeader[4];
    if (Version < OLDEST_VERSION)
    {
        KELTO_ASSERT(false, "Static message chunk is too old. You'll need to do a new export.");
        return false;
    }
    KELTO_ASSERT(Version <= KELTO_CHUNK_STATICMESSAGES_VERSION, "Unknown chunk version");

    Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
    // A second table would be read over the first, whose blocks the level's entities already
    // name: the first one stays.
    if (rxHandler.m_pxMessageBlocks)
    {
        KELTO_ASSERT(false, "Storage already alocated.");
        return false;
    }
    // Done before the allocation, and in 64 bits so that a huge count cannot wrap to a small
    // product.
    if ((u64)uNumBlocks * MIN_BLOCK_BYTES > (u64)xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Static message chunk claims %u blocks, more than the %u bytes left can hold.", uNumBlocks,
                      xStream.GetBytesLeft());
        return false;
    }

    // Has to be set before the loop, as the blocks are given no version argument.
    g_iCurrentVersion = Version;
    rxHandler.AllocateMessageBlockStorage(uNumBlocks);
    for (u32 u = 0; u < rxHandler.GetNumberOfMessageBlocks(); ++u)
        rxHandler.m_pxMessageBlocks[u].ReadFromChunkStream(xStream);
    return true;
}

s32 Kelto_Chunk_StaticMessages::GetCurrentVersion()
{
    return g_iCurrentVersion;
}

void Kelto_Chunk_StaticMessages::SetCurrentVersion(s32 iVersion)
{
    g_iCurrentVersion = iVersion;
}

// Fills rxMessage from the stream and leaves the stream behind the payload, whether or not the
// type is known. The message should own no data on entry, because its pointer is overwritten
// without being freed.
void Kelto_Chunk_StaticMessages::ReadMessage(s32 iVersion, Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage,
                                             bool bToolsData)
{
    KELTO_ASSERTF(iVersion >= 8 && iVersion <= KELTO_CHUNK_STATICMESSAGES_VERSION,
                  "Unhandled chunk version %d for static message", iVersion);
    g_iCurrentVersion = iVersion;
    xStream >> rxMessage.m_usID >> rxMessage.m_usDataSize >> rxMessage.m_uTargetGuid >> rxMessage.m_fDelay >>
        rxMessage.m_fProbability;
    if (iVersion >= 6)
        xStream >> rxMessage.m_uAuxiliary;
    if (bToolsData)
        xStream.SkipBytes(iVersion >= 10 ? 8 : 4);
    // Before version 11 the payload size is the data size rounded up to a multiple of four: 5
    // gives 8, and 8 stays 8. From version 11 the size is stored, but only when the data size is
    // not zero.
    u32 uChunkDataSize = 0;
    if (iVersion < 11)
        uChunkDataSize = (rxMessage.m_usDataSize + 3u) & ~3u;
    else if (rxMessage.m_usDataSize)
        xStream >> uChunkDataSize;

    // The payload's bytes are taken apart first, so that no payload reader can
    // run into the next record.
    const u32 uBytesLeft = xStream.GetBytesLeft();
    KELTO_ASSERTF(uChunkDataSize <= uBytesLeft,
                  "Static message of type %d claims %u payload bytes, but only %u are left.", (int)rxMessage.m_usID,
                  uChunkDataSize, uBytesLeft);
    // A claim of 40 bytes with 12 left is cut to 12, so neither the skip nor the buffer below goes
    // past the end.
    const u32 uAvailable = uChunkDataSize <= uBytesLeft ? uChunkDataSize : uBytesLeft;

    rxMessage.m_pData = nullptr;
    Kelto_StaticMessage_ClassBase* pxClass = Kelto_StaticMessage_Catalogue::FindClass(rxMessage.m_usID);
    if (!pxClass)
    {
        if (rxMessage.m_usDataSize)
        {
            KELTO_ASSERTF(false,
                          "Failed to get static message node for message type %d , which has some message data associated "
                          "with it.\nThis message will be skipped and replaced by an invalid message.",
                          (int)rxMessage.m_usID);
            // Only an unknown type that has data is turned into message 0; one without data keeps
            // its id. Either way m_pData stays null.
            rxMessage.m_usID = 0;
            rxMessage.m_usDataSize = 0;
        }
        else
            KELTO_ASSERTF(false, "Failed to get static message node for message type %d", (int)rxMessage.m_usID);
        xStream.SkipBytes(uAvailable);
        return;
    }

    // The class decides the size in memory, which may differ from the size in the file. It is
    // asked before m_usDataSize is cleared, so it still sees the file's value.
    const u32 uSize = pxClass->GetDataSize(rxMessage);
    rxMessage.m_usDataSize = 0;
    rxMessage.AllocateData((u16)uSize, true);
    // Runs before the payload is read, so a message without one is left with its class's initial
    // data.
    pxClass->InitialiseData(rxMessage);
    if (uChunkDataSize == 0)
        return;

    std::vector<u8> aucPayload(uAvailable);
    const u32 uGot = uAvailable ? xStream.Read(uAvailable, aucPayload.data()) : 0;
    // The stream covers only the bytes actually obtained. An empty vector may return a null
    // pointer, so an empty payload gets a valid address instead.
    Kelto_Chunk_Memory_Stream xPayload(uGot, uGot ? aucPayload.data() : (const void*)"");
    pxClass->ReadFromChunkStream(xPayload, rxMessage);
    // A class reader is expected to consume the payload exactly, padding included. A mismatch only
    // asserts: the outer stream has already moved past the payload, so the next record is
    // unaffected.
    const u32 uAmountRead = xPayload.GetPosition();
    KELTO_ASSERTF(uAmountRead == uChunkDataSize,
                  "Error reading static message of type %d.\nWas expecting to read %d bytes , but instead read %d bytes.",
                  (int)rxMessage.m_usID, (int)uChunkDataSize, (int)uAmountRead);
}

// Accepts exactly one version; the two tests differ only in the message they report. The queue is
// restored into the handler that is current at the time of the call.
bool Kelto_Chunk_StaticMessages_InGame::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = (s32)puHeader[2];
    if (iVersion > (s32)VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for in game static message system", iVersion);
        return false;
    }
    if (iVersion < (s32)VERSION)
    {
        KELTO_ASSERT(false, "Old version of in game static message chunk not supported");
        return false;
    }
    return Kelto_StaticMessage_System::GetCurrentHandler().ReadQueueFromChunkStream(xStream);
}

void Kelto_Chunk_StaticMessages_InGame::Write(Kelto_Chunk_Stream& xStream)
{
    const Kelto_StaticMessage_Handler& xHandler = Kelto_StaticMessage_System::GetCurrentHandler();
    // With neither delayed nor parked messages no chunk is opened, so a save without this chunk
    // simply means an empty queue.
    if (!xHandler.GetNumDelayedMessages() && !xHandler.GetNumParkedMessages())
        return;
    xStream.BeginChunk(KELTO_CHUNK_ID('S', 'M', 'G', 'M'), VERSION, 0);
    xHandler.WriteQueueToChunkStream(xStream);
    xStream.EndChunk();
}

// Reports the block's failure flag, so an empty queue is not a failure in itself.
bool Kelto_Chunk_StaticMessages_InGame::WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(xStream);
    return !pxSaveBlock->HasWriteFailed();
}
