#include "kelto/independent/chunksystem/kelto_chunk_audio.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Chunk_AudioSystem* s_pxAudioSystem = nullptr;

// Every stored count is checked against the bytes that could hold it before it is used.
bool CountFits(u64 uCount, u32 uBytesEach, const Kelto_Chunk_Stream& xStream)
{
    return uCount * uBytesEach <= xStream.GetBytesLeft();
}
} // namespace

// ---------------------------------------------------------------------------------------------

bool Kelto_Chunk_AudioGraph::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    m_axPoints.clear();
    const u32 uStart = xStream.GetByteCount();
    u32 uVersion = 0;
    u32 uCount = 0;
    xStream >> uVersion;
    if (uVersion != 0)
    {
        KELTO_ASSERT(false, "Unknown chunk version in kelto audio graph (need new code?)");
        return false;
    }
    xStream >> uCount;
    if (xStream.GetByteCount() - uStart != 8)
        return false;
    // A point takes at least its version, two floats and its bool.
    if (!CountFits(uCount, 13, xStream))
    {
        KELTO_ASSERTF(false, "Audio graph: %u points do not fit the %u bytes left", uCount, xStream.GetBytesLeft());
        return false;
    }
    m_axPoints.reserve(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        const u32 uPointStart = xStream.GetByteCount();
        u32 uPointVersion = 0;
        xStream >> uPointVersion;
        if (uPointVersion != 0)
        {
            KELTO_ASSERT(false, "Unknown chunk version in kelto audio graph point (need new code?)");
            return false;
        }
        Kelto_Chunk_AudioGraphPoint xPoint;
        xStream >> xPoint.m_fX >> xPoint.m_fY >> xPoint.m_bFlag;
        u32 uExpected = 13;
        if (xPoint.m_bFlag)
        {
            xStream.SkipBytes(2);
            uExpected += 2;
        }
        if (xStream.GetByteCount() - uPointStart != uExpected)
            return false;
        m_axPoints.push_back(xPoint);
    }
    return true;
}

void Kelto_Chunk_AudioGraph::SetFromCurve(const Kelto_Graph<float>& xCurve, float fScale)
{
    m_axPoints.clear();
    const float fLow = xCurve.GetMinX();
    const float fHigh = xCurve.GetMaxX();
    for (u32 u = 0; u < CURVE_SAMPLES; ++u)
    {
        const float fX = fLow + (float)u * (fHigh - fLow) / (float)(CURVE_SAMPLES - 1);
        Kelto_Chunk_AudioGraphPoint xPoint;
        xPoint.m_fX = fX * fScale;
        xPoint.m_fY = xCurve.Evaluate(fX);
        m_axPoints.push_back(xPoint);
    }
}

// ---------------------------------------------------------------------------------------------

bool Kelto_ReverbVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    s32 iVersion = 0;
    xStream >> iVersion;
    if (xStream.GetByteCount() - uStart != 4)
        return false;
    if (iVersion > s_iCHUNKVERSION)
        KELTO_ASSERTF(false, "Unknown chunk version %d for reverb volume", iVersion);
    if (!Kelto_Zone::ReadFromChunkStream(xStream))
        return false;
    const u32 uTail = xStream.GetByteCount();
    xStream >> m_uPresetKey;
    u32 uExpected = 4;
    if (iVersion >= 1)
    {
        xStream >> m_fLevel;
        uExpected += 4;
    }
    return xStream.GetByteCount() - uTail == uExpected;
}

Kelto_Zone* Kelto_ReverbVolume_Controller::CreateZone(bool bNoID)
{
    return KELTO_NEW Kelto_ReverbVolume(bNoID);
}

// ---------------------------------------------------------------------------------------------

u32 Kelto_Sound_MixerSettings::GetRecordBytes(u32 uVersion)
{
    u32 uBytes = 15;
    if (uVersion >= 1)
        uBytes += 1;
    if (uVersion >= 3)
        uBytes += uVersion >= 13 ? 4 : 1;
    if (uVersion >= 3)
        uBytes += 1;
    if (uVersion >= 4)
        uBytes += 2;
    if (uVersion == 5)
        uBytes += 4;
    if (uVersion >= 7)
        uBytes += uVersion >= 13 ? 4 : 1;
    return uBytes;
}

void Kelto_Sound_MixerSettings::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    xStream >> m_fVolume >> m_fValueA >> m_fValueB >> m_bFlagA >> m_bMute >> m_bSolo;
    if (uVersion >= 1)
        xStream >> m_bIgnoreGlobalVolume;
    // Older records stored the wet/dry mixes as on/off switches.
    if (uVersion >= 13)
        xStream >> m_fReverbWetDry;
    else if (uVersion >= 3)
    {
        bool bOn = false;
        xStream >> bOn;
        m_fReverbWetDry = bOn ? 1.0f : 0.0f;
    }
    if (uVersion >= 3)
        xStream >> m_bOcclusion;
    if (uVersion >= 4)
        xStream >> m_bDoppler >> m_bOcclusionTest;
    if (uVersion == 5)
        xStream.SkipBytes(4);
    if (uVersion >= 13)
        xStream >> m_fMasterDSPWetDry;
    else if (uVersion >= 7)
    {
        bool bOn = false;
        xStream >> bOn;
        m_fMasterDSPWetDry = bOn ? 1.0f : 0.0f;
    }
}

// ---------------------------------------------------------------------------------------------

void Kelto_Chunk_AudioSystem::Install(Kelto_Chunk_AudioSystem* pxSystem)
{
    s_pxAudioSystem = pxSystem;
}

Kelto_Chunk_AudioSystem* Kelto_Chunk_AudioSystem::GetInstance(Part ePart)
{
    return s_pxAudioSystem && s_pxAudioSystem->Provides(ePart) ? s_pxAudioSystem : nullptr;
}

Kelto_Chunk_AudioSystem* Kelto_Chunk_AudioSystem::GetInstance()
{
    return s_pxAudioSystem;
}
