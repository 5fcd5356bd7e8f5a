// Fog parameter blocks, as effect volumes and the sky carry them inside their own chunks, fed
// arbitrary input. A read that succeeds must write a block that reads back whole and writes
// again to the same bytes; the parameters read are then measured along their range, lerped
// towards their rewritten copy and made the current fog.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/rendering/kelto_fog.h"

namespace
{
void WriteSeeds()
{
    Kelto_Fog_Parameters x;
    kelto_fuzz::WriteSeed("plain", kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { x.Write(s); }));
    x.SetStart(5.0f);
    x.SetEnd(5.0f);
    x.SetUseCurve(true);
    x.SetCurvePoint(Kelto_Vector_2(0.25f, 0.75f));
    kelto_fuzz::WriteSeed("curve", kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { x.Write(s); }));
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
    Kelto_Fog_Parameters xRead;
    bool bRead = false;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { bRead = xRead.Read(s); });
    if (!bRead)
        return 0;
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xRead.Write(s); });
    Kelto_Fog_Parameters xAgain;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xAgain.Read(s); },
        [&](Kelto_Chunk_Stream& s) { xAgain.Write(s); });
    volatile f32 fSum = 0.0f;
    const f32 afDistances[] = {xRead.GetStart() - 1.0f, xRead.GetStart(), (xRead.GetStart() + xRead.GetEnd()) * 0.5f,
                               xRead.GetEnd(), xRead.GetEnd() + 1.0f};
    for (f32 f : afDistances)
        fSum = fSum + xRead.GetDensity(f);
    xAgain.Lerp(xRead, 0.5f);
    Kelto_Fog::SetEnabled(true);
    Kelto_Fog::BlendTowards(xAgain, 0.25f);
    Kelto_Fog::SetCurrent(xRead);
    for (f32 f : afDistances)
        fSum = fSum + Kelto_Fog::GetDensity(f);
    Kelto_Fog::ResetModule();
    return 0;
}
