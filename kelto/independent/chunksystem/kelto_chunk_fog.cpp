/*
 * Loads the level's fog from its chunk: a registered reader copies the header words into a record,
 * whose Process() does the rest. The header flags go to the installed target first, then ten
 * floats are read into a local array and written to the current and default parameter sets.
 * Whenever a target is installed, the path taken ends in ParametersChanged(), so the target is
 * told even when the values were refused.
 */
#include "kelto/independent/chunksystem/kelto_chunk_fog.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_fog.h"

namespace
{
Kelto_Chunk_FogTarget* s_pxFogTarget = nullptr;

bool ReadFogChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_Fog xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xFog(KELTO_CHUNK_ID('F', 'O', 'G', ' '), &ReadFogChunk);

void SetValues(Kelto_Fog_Parameters& rx, const float* pf)
{
    // The stored alpha is not used.
    rx.SetColour(Kelto_RGBA(pf[0], pf[1], pf[2], 0.0f));
    rx.SetStart(pf[4]);
    rx.SetEnd(pf[5]);
    rx.SetMaxDensity(pf[6]);
    rx.SetBlendFactor(pf[7]);
    rx.SetCurvePoint(Kelto_Vector_2(pf[8], pf[9]));
}
} // namespace

void Kelto_Chunk_FogTarget::Install(Kelto_Chunk_FogTarget* pxTarget)
{
    s_pxFogTarget = pxTarget;
}

Kelto_Chunk_FogTarget* Kelto_Chunk_FogTarget::GetInstance()
{
    return s_pxFogTarget;
}

bool Kelto_Chunk_Fog::Process(s32 iFileHandle) const
{
    Kelto_Chunk_FogTarget* pxTarget = s_pxFogTarget;
    const u32 uFlags = m_xHeader.m_uFlags;
    // The flags come from the header alone, so they take effect even when the version or the body
    // is refused further down.
    if (pxTarget)
    {
        pxTarget->SetFogEnabled((uFlags & FLAG_ENABLED) != 0);
        pxTarget->GetDefaultParameters().SetUseCurve((uFlags & FLAG_CURVE) != 0);
        pxTarget->GetCurrentParameters().SetUseCurve((uFlags & FLAG_CURVE) != 0);
    }
    if (m_xHeader.m_uVersion != VERSION)
    {
        KELTO_ASSERT(false, "Unsupported version number");
        if (pxTarget)
            pxTarget->ParametersChanged();
        return true;
    }
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    // The ten values are read in full before either set is touched: a body shorter than 40 bytes
    // leaves the old colour, distances and curve point in both.
    float afValues[10] = {};
    for (float& f : afValues)
        xBody >> f;
    if (xBody.HasOverrun())
    {
        KELTO_ASSERTF(false, "Fog chunk: the fog values do not fit the chunk");
        if (pxTarget)
            pxTarget->ParametersChanged();
        return true;
    }
    if (pxTarget)
    {
        SetValues(pxTarget->GetCurrentParameters(), afValues);
        SetValues(pxTarget->GetDefaultParameters(), afValues);
        pxTarget->ParametersChanged();
    }
    return true;
}
