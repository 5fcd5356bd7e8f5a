// The player input handler's saved body (the "inpt" chunk's payload): the locks, the lock
// target and cone, and the disabled flags whose count the file gives. Any bytes are read into
// a handler; a body read whole is written again, and that must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"

namespace
{
const u32 uFUZZ_PLAYER_GUID = 8760;

void WriteSeeds()
{
    Talmor_Actor_InputHandler xHandler(uFUZZ_PLAYER_GUID);
    kelto_fuzz::WriteSeed("empty", kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xHandler.WriteToChunkStream(s); }));
    xHandler.LockCamera(8761, 0.2f);
    xHandler.LockZoom(8761, 0.2f);
    for (u32 u = 0; u < Talmor_Actor_InputHandler::NUM_CONTROLS; u += 5)
        xHandler.SetControlDisabled(u, true);
    std::vector<u8> aucLocked =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xHandler.WriteToChunkStream(s); });
    kelto_fuzz::WriteSeed("locked", aucLocked);
    // Seventy flags, then a count far past the bytes.
    std::vector<u8> aucLong = aucLocked;
    aucLong[14] = 70;
    aucLong.insert(aucLong.end(), 6, 1);
    kelto_fuzz::WriteSeed("seventy", aucLong);
    std::vector<u8> aucHuge = aucLocked;
    aucHuge[17] = 0x7F;
    kelto_fuzz::WriteSeed("huge_count", aucHuge);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Talmor_Actor_InputHandler xHandler(uFUZZ_PLAYER_GUID);
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xHandler.ReadFromChunkStream(s); });
    for (u32 u = 0; u < Talmor_Actor_InputHandler::NUM_CONTROLS; ++u)
        xHandler.GetControlValue(u);
    if (!bRead)
        return 0;
    const std::vector<u8> aucWritten =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xHandler.WriteToChunkStream(s); });
    Talmor_Actor_InputHandler xCopy(uFUZZ_PLAYER_GUID + 1);
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xCopy.ReadFromChunkStream(s); },
        [&](Kelto_Chunk_Stream& s) { xCopy.WriteToChunkStream(s); });
    return 0;
}
