#ifndef KELTO_AUDIO_REVERB_H
#define KELTO_AUDIO_REVERB_H

// An environmental reverb preset: levels in millibels, times in seconds, the HF reference in
// hertz. The level's "RVBP" chunk stores eleven of the twelve values per preset (the reverb
// delay keeps its default).

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Audio_Reverb
{
public:
    // The stored values of one preset.
    static const u32 RECORD_BYTES = 44;

    Kelto_Audio_Reverb() {}
    explicit Kelto_Audio_Reverb(const char* szName) : m_xName(szName) {}

    // The twelve parameters; the name is not compared.
    bool operator==(const Kelto_Audio_Reverb& o) const;
    bool operator!=(const Kelto_Audio_Reverb& o) const { return !(*this == o); }
    // Copies the parameters only.
    void CopyParameters(const Kelto_Audio_Reverb& o);

    // The eleven stored values in the record's order; false when the stream ended inside.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    Kelto_String m_xName;
    s32 m_iRoom = -10000;
    s32 m_iRoomHF = 0;
    f32 m_fRoomRolloffFactor = 0.0f;
    f32 m_fDecayTime = 1.0f;
    f32 m_fDecayHFRatio = 0.5f;
    s32 m_iReflections = -10000;
    f32 m_fReflectionsDelay = 0.02f;
    s32 m_iReverb = -10000;
    f32 m_fReverbDelay = 0.04f;
    f32 m_fDiffusion = 100.0f;
    f32 m_fDensity = 100.0f;
    f32 m_fHFReference = 5000.0f;
};
using Kelto_ReverbPreset = Kelto_Audio_Reverb;

#endif
