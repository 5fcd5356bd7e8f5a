#ifndef KELTO_AUDIO_CHUNKADAPTER_H
#define KELTO_AUDIO_CHUNKADAPTER_H

// What the level's sound chunks hand on, taken by the audio system: DSP chains ("ADSP"),
// reverb presets ("RVBP"), streamed sounds ("ASTS") and reverb volumes ("RVBV", into the
// reverb volume system's controller); and by the sound mixer while it is initialised: its
// channels, presets and master settings ("SDMX") and its preset stack ("SMXG"); and by the
// sound event storage: samples ("SDSM"), events ("SDEV"), mappings ("SDMA") and the default
// instance limit ("SDGS"); by the phonon system: phonons ("SDPH"); and by the streaming
// background sound system: its zones, default sound and flags ("SBSN").

class Kelto_Audio_ChunkAdapter
{
public:
    static void Install();
    static void Uninstall();
};

#endif
