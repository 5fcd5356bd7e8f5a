// Reads arbitrary bytes as a static message block (its records and their
// payloads through the message catalogue), then copies every record the way
// the delay queue does, writes the copies as a saved queue and reads that back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_catalogue.h"

namespace
{
// Turns a block of static messages into queued copies and passes the queue through its saved form.
// Block builds the seeds: two versions, flags and a count, then the records, then a closing zero
// if flag bit 0 is set and the block version is at least 1. It does not count the records, so
// uCount must match what the callback writes. The catalogue's classes are registered before the
// first block is read and deleted at exit.
std::vector<u8> Block(s32 iBlockVersion, s32 iMessageVersion, u32 uFlags,
                      const std::function<void(Kelto_Chunk_Stream&)>& fnRecords, u32 uCount)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << iBlockVersion << iMessageVersion << uFlags << uCount;
        fnRecords(s);
        if ((uFlags & 1) && iBlockVersion >= 1)
            s << 0u;
    });
}

void WriteSeeds()
{
    kelto_fuzz::WriteSeed("staticmessages_named", Block(1, 11, 0, [](Kelto_Chunk_Stream& s) {
        s << (u16)3 << (u16)0 << 20001u << 0.0f << 1.0f << 0u;
        s << (u16)5 << (u16)0 << 20002u << 0.5f << 0.5f << 7u;
    }, 2));
    // Flag bit 0 with block version 1 makes Block append its zero, so the last one in this
    // callback still belongs to the second record.
    kelto_fuzz::WriteSeed("staticmessages_payloads_v10", Block(1, 10, 1, [](Kelto_Chunk_Stream& s) {
        s << (u16)8 << (u16)32 << 20001u << 0.0f << 1.0f << 0u << 0u << 0u;
        s << 0u << 1u << 2u << 0x40000405u << 0.5f << 1.0f << 2.0f << 0u;
        s << (u16)33 << (u16)1 << 20001u << 0.0f << 1.0f << 0u << 0u << 0u;
        s << 0u;
    }, 2));
    // The number before each payload is its length in bytes: 32, then 4 + 4 + 2 = 10, then 3 * 4 =
    // 12. Changing a payload field means changing that number.
    kelto_fuzz::WriteSeed("staticmessages_variable_v11", Block(0, 11, 0, [](Kelto_Chunk_Stream& s) {
        s << (u16)102 << (u16)28 << 20001u << 1.0f << 1.0f << 0u << 32u;
        s << 1u << 2u << 5u << (u8)1 << (u8)0 << (u8)0 << (u8)0 << 0.25f << 6u << (u8)0 << (u8)0 << (u8)0 << (u8)0
          << 0.75f;
        s << (u16)150 << (u16)6 << 20001u << 0.0f << 1.0f << 0u << 10u;
        s << 1u << 1u << (u16)2;
        s << (u16)121 << (u16)20 << 20001u << 0.0f << 1.0f << 0u << 12u;
        s << 1u << 4u << 5u;
    }, 3));
    // The game's set-health record: its version, then value, method, damage type and attacker.
    kelto_fuzz::WriteSeed("staticmessages_game_sethealth_v10", Block(1, 10, 0, [](Kelto_Chunk_Stream& s) {
        s << (u16)0x8024 << (u16)16 << 20001u << 0.0f << 1.0f << 0u << 0u << 0u;
        s << 0u << 0.5f << 1u << 0u << 999u;
    }, 1));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Lets malformed input run on past a failed assert instead of stopping there.
    Kelto_Assert_IgnoreAll(true);
    Kelto_StaticMessage_Catalogue::RegisterClasses();
    // libFuzzer has no closing call to match the initialiser, so the clean-up hangs on process
    // exit.
    std::atexit([] { Kelto_StaticMessage_Catalogue::DeleteClasses(); });
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_StaticMessageBlock xBlock;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xBlock.ReadFromChunkStream(s); });

    // The queue's copies and its saved form.
    Kelto_StaticMessage_Handler xHandler;
    // Limits the work per input: a block of 35 messages has its first 20 queued.
    const u32 uCount = xBlock.GetNumMessages() < 20 ? xBlock.GetNumMessages() : 20;
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_StaticMessage xCopy;
        xCopy = *xBlock.GetMessage(u);
        // Set on the copy, so the block's own record keeps its delay.
        xCopy.m_fDelay = 1.0f;
        xHandler.AddDelayedMessage(xCopy, 20000, u, 0.0f);
        // Comes after the handler's call, which needs the payload still in place.
        xCopy.FreeData();
    }
    Kelto_Chunk_Memory_Stream xOut(256, true);
    xHandler.WriteQueueToChunkStream(xOut);
    Kelto_StaticMessage_Handler xRestored;
    // Reads only the bytes written, not the whole buffer. The buffer belongs to xOut, which is
    // declared first and so outlives this stream.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    xRestored.ReadQueueFromChunkStream(xIn);
    return 0;
}
