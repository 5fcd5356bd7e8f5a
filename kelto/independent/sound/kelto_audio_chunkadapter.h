#ifndef KELTO_AUDIO_CHUNKADAPTER_H
#define KELTO_AUDIO_CHUNKADAPTER_H

// What the level's sound chunks hand on, taken by the audio system: DSP chains ("ADSP"),
// reverb presets ("RVBP"), streamed sounds ("ASTS") and reverb volumes ("RVBV", into the
// reverb volume system's controller); and by the sound mixer while it is initialised: its
// channels, presets and master settings ("SDMX") and its preset stack ("SMXG"); and by the
// sound event storage: samples ("SDSM"), events ("SDEV"), mappings ("SDMA") and the default
// instance limit ("SDGS"). The groups that belong to systems not built here (phonons,
// background sounds) are not provided, so their readers read, check and drop as with nothing
// installed.

class Kelto_Audio_ChunkAdapter
{
public:
    static void Install();
    static void Uninstall();
};

#endif
