/*
 * Sizes and reads a mixer channel's stored settings for each version, and holds the pointer
 * through which the chunk readers reach the audio systems. GetRecordBytes and ReadFromChunkStream
 * must change together, or a size check would disagree with the bytes read. The pointer starts
 * null, so both GetInstance forms return null until Install is called.
 */
#include "kelto/independent/chunksystem/kelto_chunk_audio.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
Kelto_Chunk_AudioSystem* s_pxAudioSystem = nullptr;

} // namespace

// ---------------------------------------------------------------------------------------------

u32 Kelto_Sound_Mixer_ChannelSettings::GetRecordBytes(u32 uVersion)
{
    // Volume, two pan values and three one-byte flags: 4 + 8 + 3. The total is 20 at version 4, 24
    // at version 5, 20 again at version 6 and 27 from version 13.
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

void Kelto_Sound_Mixer_ChannelSettings::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    xStream >> m_fVolume >> m_xPan.x >> m_xPan.y >> m_bCarriedFlag >> m_bMute >> m_bSolo;
    if (uVersion >= 1)
        xStream >> m_bIgnoreTimeScale;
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
        xStream >> m_bUseOcclusionFilter;
    if (uVersion >= 4)
        xStream >> m_bUseDoppler >> m_bUseOcclusion;
    // Only version 5 has these four bytes; passing over them keeps the next record aligned.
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
