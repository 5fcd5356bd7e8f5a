// Reads arbitrary bytes as particle emission-volume records. Each record read is written and
// read again and must come back the same, using no more bytes than it took; its birth points
// and measures must be finite when its parameters are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
bool Finite(const Kelto_PFX_EmissionVolume& rx)
{
    const float af[] = {rx.m_xBox.MinX, rx.m_xBox.MaxX, rx.m_xBox.MinY, rx.m_xBox.MaxY, rx.m_xBox.MinZ, rx.m_xBox.MaxZ,
                        rx.m_afParameters[0], rx.m_afParameters[1], rx.m_afParameters[2]};
    for (float f : af)
        // Measures multiply up to three parameters: beyond this they overflow to infinity.
        if (!std::isfinite(f) || std::fabs(f) > 1.0e12f)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    Kelto_Chunk_Memory_Stream xIn((u32)uSize, (const void*)pucData);
    Kelto_RandomGenerator xGenerator((int)uSize);
    Kelto_Random::Seed(7);
    for (int iRecord = 0; iRecord < 64 && xIn.GetPosition() + 8 <= uSize; ++iRecord)
    {
        const u32 uStart = xIn.GetPosition();
        const s32 iFloats = Kelto_PFX_Volume::GetNumberOfFloats(pucData[uStart] | (pucData[uStart + 1] << 8) |
                                                                (pucData[uStart + 2] << 16) | ((u32)pucData[uStart + 3] << 24));
        // A record cut short by the end of the input is not read.
        if (iFloats > 0 && uStart + 8 + 4 * (u32)iFloats > uSize)
            break;
        Kelto_PFX_EmissionVolume xVolume;
        const bool bKnown = xVolume.Read(xIn);
        const u32 uTaken = xIn.GetPosition() - uStart;
        if (!bKnown)
            continue;
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xVolume.Write(xOut);
        if (xOut.GetPosition() != uTaken)
            __builtin_trap();
        Kelto_Chunk_Memory_Stream xBack(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        Kelto_PFX_EmissionVolume xAgain;
        if (!xAgain.Read(xBack) || xBack.GetPosition() != uTaken)
            __builtin_trap();
        // NaN parameters compare unequal to themselves; the bytes are what must agree.
        Kelto_Chunk_Memory_Stream xOutAgain(64, true);
        xAgain.Write(xOutAgain);
        if (xOutAgain.GetPosition() != xOut.GetPosition() ||
            std::memcmp(xOutAgain.GetBuffer(), xOut.GetBuffer(), xOut.GetPosition()) != 0)
            __builtin_trap();
        if (!Finite(xVolume))
            continue;
        const float fVolume = xVolume.GetVolume();
        const float fArea = xVolume.GetSurfaceArea();
        if (!std::isfinite(fVolume) || !std::isfinite(fArea))
            __builtin_trap();
        for (int i = 0; i < 4; ++i)
        {
            const Kelto_Vector_3 xPoint = xVolume.RandomPoint(xGenerator);
            if (!std::isfinite(xPoint.x) || !std::isfinite(xPoint.y) || !std::isfinite(xPoint.z))
                __builtin_trap();
        }
    }
    return 0;
}
