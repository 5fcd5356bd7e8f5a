/*
 * Compares, copies and streams reverb presets, where the name stays apart from the parameters and
 * the stream record leaves out the reverb delay.
 */
#include "kelto/independent/sound/kelto_audio_reverb.h"

bool Kelto_Audio_Reverb::operator==(const Kelto_Audio_Reverb& o) const
{
    return m_iRoom == o.m_iRoom && m_iRoomHF == o.m_iRoomHF && m_fRoomRolloffFactor == o.m_fRoomRolloffFactor &&
           m_fDecayTime == o.m_fDecayTime && m_fDecayHFRatio == o.m_fDecayHFRatio &&
           m_iReflections == o.m_iReflections && m_fReflectionsDelay == o.m_fReflectionsDelay &&
           m_iReverb == o.m_iReverb && m_fReverbDelay == o.m_fReverbDelay && m_fDiffusion == o.m_fDiffusion &&
           m_fDensity == o.m_fDensity && m_fHFReference == o.m_fHFReference;
}

void Kelto_Audio_Reverb::CopyParameters(const Kelto_Audio_Reverb& o)
{
    // The assignment below copies the name as well, so the own name is set aside and put back.
    const Kelto_String xName = m_xName;
    *this = o;
    m_xName = xName;
}

bool Kelto_Audio_Reverb::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uStart = xStream.GetByteCount();
    // This order is the record layout and must match WriteToChunkStream: eleven values of four
    // bytes make the 44 of RECORD_BYTES.
    xStream >> m_iRoom >> m_iRoomHF >> m_fRoomRolloffFactor >> m_fDecayTime >> m_fDecayHFRatio >> m_iReflections >>
        m_fReflectionsDelay >> m_iReverb >> m_fDiffusion >> m_fDensity >> m_fHFReference;
    // On false, nothing here restores the earlier values.
    return xStream.GetByteCount() - uStart == RECORD_BYTES;
}

void Kelto_Audio_Reverb::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_iRoom << m_iRoomHF << m_fRoomRolloffFactor << m_fDecayTime << m_fDecayHFRatio << m_iReflections
            << m_fReflectionsDelay << m_iReverb << m_fDiffusion << m_fDensity << m_fHFReference;
}
