#include "kelto/independent/chunksystem/kelto_chunk_weather.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Chunk_WeatherTarget* s_pxWeatherTarget = nullptr;

bool ReadWeatherChunk(u32* puHeader, s32 iFileHandle)
{
    Kelto_Chunk_WeatherSystem xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xWeather(KELTO_CHUNK_ID('W', 'T', 'H', 'R'), &ReadWeatherChunk);

// An old record of row 1's count.
const u32 OLD_RECORD_BYTES = 36;
// A preset takes at least its two strings and fourteen 4-byte values.
const u32 PRESET_MINIMUM_BYTES = 4 + 14 * 4 + 4;

// Reports a count that does not fit the chunk; true when it fits.
bool CountFits(u64 uBytes, u32 uCount, const char* szWhat, const Kelto_Chunk_Body_Stream& rxBody)
{
    if (!rxBody.HasOverrun() && uBytes <= rxBody.GetBytesLeft())
        return true;
    KELTO_ASSERTF(false, "Weather chunk: %u %s do not fit the %u bytes left", uCount, szWhat, rxBody.GetBytesLeft());
    return false;
}

// A count of dropped floats (rows 12 and 14); false when they do not fit.
bool SkipFloats(Kelto_Chunk_Body_Stream& rxBody, const char* szWhat)
{
    u32 uCount = 0;
    rxBody >> uCount;
    if (!CountFits((u64)uCount * 4, uCount, szWhat, rxBody))
        return false;
    rxBody.SkipBytes(uCount * 4);
    return true;
}

void ReadPreset(Kelto_Chunk_Body_Stream& rxBody, Kelto_Weather_Properties& rx)
{
    rxBody.ReadStringObject(&rx.m_xName);
    rxBody >> rx.m_uKey >> rx.m_fValue1 >> rx.m_fValue2 >> rx.m_fValue3 >> rx.m_fValue4 >> rx.m_uCountValue1 >>
        rx.m_fValue5 >> rx.m_fTextureScrollSpeed >> rx.m_uCountValue2 >> rx.m_fValue6 >> rx.m_fIntensity >>
        rx.m_fValue7 >> rx.m_uEffectTemplateHash >> rx.m_fEffectHeightOffset;
    rxBody.ReadStringObject(&rx.m_xCylinderTextureName);
}
} // namespace

Kelto_Weather_Properties::Kelto_Weather_Properties() : m_xName("Default"), m_uKey(Kelto_GetHashID("Default")) {}

void Kelto_Chunk_WeatherTarget::Install(Kelto_Chunk_WeatherTarget* pxTarget)
{
    s_pxWeatherTarget = pxTarget;
}

Kelto_Chunk_WeatherTarget* Kelto_Chunk_WeatherTarget::GetInstance()
{
    return s_pxWeatherTarget;
}

bool Kelto_Chunk_WeatherSystem::Process(s32 iFileHandle) const
{
    // The weather system installs itself as the target when it starts; without it the chunk is
    // read and dropped.
    Kelto_Chunk_WeatherTarget* pxTarget = s_pxWeatherTarget;
    if (pxTarget)
        pxTarget->Reset();
    const s32 iVersion = (s32)m_xHeader.m_uVersion;
    KELTO_ASSERT(iVersion > 0, "Unsupported Chunk version!");

    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    // Versions outside the supported range are reported and read on.
    Kelto_Chunk_VersionedReader<KELTO_CHUNK_WEATHER_OLDEST_VERSION> xReader(xBody);
    xReader.SetVersion(m_xHeader.m_uVersion, KELTO_CHUNK_WEATHER_VERSION, 0xFFFFFFFFu);

    // Versions below the oldest read what their ranges include and nothing after the
    // global values; versions above the newest read the newest layout.
    const u32 v = m_xHeader.m_uVersion;
    u32 uOldRecords = 0;
    if (v < 10)
    {
        xBody >> uOldRecords;
        xBody.SkipBytes(20);
    }
    if (uOldRecords != 0 && v >= 4 && v < 10)
    {
        if (!CountFits((u64)uOldRecords * OLD_RECORD_BYTES, uOldRecords, "old records", xBody))
            return true;
        xBody.SkipBytes(uOldRecords * OLD_RECORD_BYTES);
    }
    Kelto_Weather_Globals xGlobals;
    xBody >> xGlobals.m_uSetting >> xGlobals.m_xVector >> xGlobals.m_fValue1 >> xGlobals.m_fValue2 >>
        xGlobals.m_fValue3;
    if (v >= 8 && v < 17)
        xBody.SkipBytes(8);
    xBody >> xGlobals.m_fValue4 >> xGlobals.m_fValue5;
    if (xBody.HasOverrun())
    {
        KELTO_ASSERTF(false, "Weather chunk: the global values do not fit the chunk");
        return true;
    }
    if (pxTarget)
        pxTarget->SetGlobals(xGlobals);

    if (v >= 11 && v < 14)
        xBody.SkipBytes(12);
    if (v >= 13 && v < 17 && !SkipFloats(xBody, "values of the first dropped array"))
        return true;
    if (v >= 11 && v < 14)
        xBody.SkipBytes(1);
    if (v >= 12 && v < 17 && !SkipFloats(xBody, "values of the second dropped array"))
        return true;
    if (v < 16)
        return true;

    u32 uPresets = 0;
    xBody >> uPresets;
    if (pxTarget)
        pxTarget->Clear();
    if (!CountFits((u64)uPresets * PRESET_MINIMUM_BYTES, uPresets, "presets", xBody))
        return true;
    // An empty table becomes the one default preset.
    std::vector<Kelto_Weather_Properties> axPresets(uPresets ? uPresets : 1u);
    for (u32 u = 0; u < uPresets; ++u)
    {
        Kelto_Weather_Properties& rxPreset = axPresets[u];
        ReadPreset(xBody, rxPreset);
        if (xBody.HasOverrun())
        {
            KELTO_ASSERTF(false, "Weather chunk: preset %u of %u is cut short by the chunk's end", u, uPresets);
            return true;
        }
        // The installed weather target (the weather system's) finds the cylinder's texture by name.
        if (pxTarget && !rxPreset.m_xCylinderTextureName.IsEmpty())
        {
            rxPreset.m_iTextureID = pxTarget->FindTextureByName(rxPreset.m_xCylinderTextureName.GetString());
            KELTO_ASSERTF(rxPreset.m_iTextureID != KELTO_TEXTURE_NONE, "Could not find weather cylinder texture: %s",
                          rxPreset.m_xCylinderTextureName.GetString());
        }
    }
    if (pxTarget)
        pxTarget->TakePresets(axPresets);
    return true;
}
