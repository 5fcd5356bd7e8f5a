#include "kelto/independent/cutscene/kelto_cutscene_camera_shake.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

void Kelto_Cutscene_CameraShake::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion >= 2)
        rxStream >> m_uFlags;
    else if (uVersion != 0)
        m_uFlags |= FLAG_ENABLED;
    else
        m_uFlags &= ~FLAG_ENABLED;
    // The stored order has z before y.
    rxStream >> m_fFrequency >> m_fAmplitudeX >> m_fAmplitudeZ >> m_fAmplitudeY >> m_fSpeedScale >> m_fMinimumScale;
}

void Kelto_Cutscene_CameraShake::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << STREAM_VERSION << m_uFlags << m_fFrequency << m_fAmplitudeX << m_fAmplitudeZ << m_fAmplitudeY
             << m_fSpeedScale << m_fMinimumScale;
}
