/*
 * Turns the sound environment's chunks into DSP chains, reverb presets and reverb volumes for the
 * audio system. Registrars tie each chunk id to a small reader, which copies the raw header words
 * into a typed record and calls that record's Process. Chain, effect and preset counts are checked
 * against the bytes left before their loops run. With no audio system the bodies are still parsed,
 * into temporary objects that are then dropped.
 */
#include "kelto/independent/chunksystem/kelto_chunk_dsp.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The copy gives an aligned, typed record without reading the u32 buffer through a pointer of
// another type. TRecord must be trivially copyable, and puHeader must point at no fewer than
// sizeof(TRecord) bytes.
template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool ReadDSPChunk(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_DSP>(puHeader).Process(iFileHandle);
}
bool ReadReverbPresetsChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_ReverbPresets>(puHeader).Process(xStream);
}
bool ReadReverbVolumesChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_ReverbVolumes>(puHeader).Process(xStream);
}
bool ReadModuleReverbChunk(u32* puHeader, s32 iFileHandle)
{
    return FromHeader<Kelto_Chunk_ModuleReverb>(puHeader).Process(iFileHandle);
}
// The reader's signature decides how the body arrives: "ADSP" and "MRVB" are given a file handle,
// the two reverb chunks a stream.
const Kelto_Chunk_ReaderRegistrar g_xDSP(KELTO_CHUNK_ID('A', 'D', 'S', 'P'), &ReadDSPChunk);
const Kelto_Chunk_ReaderRegistrar g_xPresets(KELTO_CHUNK_ID('R', 'V', 'B', 'P'), &ReadReverbPresetsChunk);
const Kelto_Chunk_ReaderRegistrar g_xVolumes(KELTO_CHUNK_ID('R', 'V', 'B', 'V'), &ReadReverbVolumesChunk);
const Kelto_Chunk_ReaderRegistrar g_xModule(KELTO_CHUNK_ID('M', 'R', 'V', 'B'), &ReadModuleReverbChunk);

} // namespace

bool Kelto_Chunk_DSP::Process(s32 iFileHandle) const
{
    // The signed copy makes a version above 0x7FFFFFFF negative, which the first half of the
    // assertion reports.
    const s32 iVersion = (s32)m_xHeader.m_uVersion;
    KELTO_ASSERTF(iVersion >= 0 && iVersion <= (s32)iCURRENT_VERSION,
                  "Invalid DSP chunk version %d. You may need new code.", iVersion);
    // Version 0 passes the assertion but is refused here, so only version 1 is parsed.
    if (iVersion != (s32)iCURRENT_VERSION)
        return false;
    Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, sizeof(*this));
    u32 uChains = 0;
    // The count is multiplied in 64 bits below: 0x20000000 chains times 8 would wrap to 0 in 32
    // bits and pass the check.
    xBody >> uChains;
    // A chain takes at least its name and its effect count.
    if (xBody.HasOverrun() || (u64)uChains * 8 > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "DSP chunk: %u chains do not fit the %u bytes left", uChains, xBody.GetBytesLeft());
        return false;
    }
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_DSP_AND_REVERB_PRESETS);
    for (u32 uChain = 0; uChain < uChains; ++uChain)
    {
        // The temporary chain owns its effects, so every way out frees them.
        Kelto_DSPChain xChain;
        xBody.ReadStringObject(&xChain.m_xName);
        u32 uEffects = 0;
        xBody >> uEffects;
        // An effect takes at least its type and its record version.
        if (xBody.HasOverrun() || (u64)uEffects * 8 > xBody.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "DSP chunk: %u effects of chain '%s' do not fit the %u bytes left", uEffects,
                          xChain.m_xName.GetString() ? xChain.m_xName.GetString() : "", xBody.GetBytesLeft());
            return false;
        }
        for (u32 uEffect = 0; uEffect < uEffects; ++uEffect)
        {
            u32 uType = 0;
            xBody >> uType;
            // An effect's record depends on its type, so without an effect object the start of the
            // next one cannot be found and the whole chunk is given up.
            Kelto_DSPEffect** ppxEntry = xChain.AddEffect(uType);
            if (!ppxEntry || !*ppxEntry)
                return false;
            (*ppxEntry)->ReadFromChunkStream(xBody);
        }
        // The effect reads above report nothing, so the overrun is tested once per chain, before
        // storing it. A chain cut short is not handed on, while chains stored by earlier rounds
        // are not taken back.
        if (xBody.HasOverrun())
            return false;
        if (pxSystem)
            pxSystem->StoreDSPChain(xChain.m_xName.GetHashID(), xChain);
    }
    return true;
}

bool Kelto_Chunk_ReverbPresets::Process(Kelto_Chunk_Stream& rxStream) const
{
    // The version is unsigned, so 0 is the only one accepted.
    if (m_xHeader.m_uVersion > 0)
    {
        KELTO_ASSERTF(false, "Reverb presets chunk version (%d) is too new. You may need new code.",
                      (int)m_xHeader.m_uVersion);
        return false;
    }
    u32 uPresets = 0;
    rxStream >> uPresets;
    // A preset takes at least its name and its eleven values.
    if ((u64)uPresets * (4 + Kelto_ReverbPreset::RECORD_BYTES) > rxStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Reverb presets chunk: %u presets do not fit the %u bytes left", uPresets,
                      rxStream.GetBytesLeft());
        return false;
    }
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_DSP_AND_REVERB_PRESETS);
    for (u32 u = 0; u < uPresets; ++u)
    {
        Kelto_String xName;
        rxStream.ReadStringObject(&xName);
        bool bExisted = false;
        // With no preset store the values are read into a scratch preset.
        Kelto_ReverbPreset xScratch;
        Kelto_ReverbPreset* pxPreset = &xScratch;
        if (pxSystem)
            pxPreset = pxSystem->CreateReverbPreset(xName.GetString() ? xName.GetString() : "", &bExisted);
        // A preset that existed keeps its values. Its record must still be stepped over, or the
        // next name would be read from the middle of these values. With no audio system bExisted
        // stays false and the scratch preset takes the read path.
        if (bExisted || !pxPreset)
        {
            rxStream.SkipBytes(Kelto_ReverbPreset::RECORD_BYTES);
            continue;
        }
        pxPreset->ReadFromChunkStream(rxStream);
    }
    return true;
}

bool Kelto_Chunk_ReverbVolumes::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion > 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for reverb volumes", (int)m_xHeader.m_uVersion);
        return false;
    }
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_REVERB_VOLUMES);
    // With no audio system installed (tools, the loader's fuzzing) the volumes are read,
    // checked and dropped.
    Kelto_ReverbVolume_Controller xScratch;
    // The base class pointer lets one read call below serve both the scratch controller and the
    // system's own.
    Kelto_Zone_Controller* pxController = &xScratch;
    if (pxSystem)
    {
        pxController = pxSystem->GetReverbVolumeController();
        if (!pxController)
        {
            KELTO_ASSERT(false, "pxController");
            return false;
        }
    }
    pxController->ReadFromChunkStream(rxStream);
    return true;
}

// The handle is left unread, as the refusal does not depend on the chunk's content.
bool Kelto_Chunk_ModuleReverb::Process(s32 /*iFileHandle*/) const
{
    KELTO_ASSERT(false, "Attempting to load Module Reverb chunk, the module reverb system has been removed.");
    return false;
}
