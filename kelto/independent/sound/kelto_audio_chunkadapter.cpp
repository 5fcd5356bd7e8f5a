#include "kelto/independent/sound/kelto_audio_chunkadapter.h"

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"

namespace
{
class AudioChunkAdapter : public Kelto_Chunk_AudioSystem
{
public:
    bool Provides(Part ePart) const override
    {
        return ePart == PART_DSP_AND_REVERB_PRESETS || ePart == PART_REVERB_VOLUMES;
    }

    void StoreDSPChain(u32 uKey, const Kelto_DSPChain& xChain) override { Kelto_Audio_System::AddDSPEffects(uKey, xChain); }
    Kelto_ReverbPreset* CreateReverbPreset(const char* szName, bool* pbExisted) override
    {
        return Kelto_Audio_System::CreateReverb(szName, pbExisted);
    }

    Kelto_Zone_Controller* GetReverbVolumeController() override { return Kelto_ReverbVolume_System::GetController(); }

    // The groups not provided: never called by the readers.
    u32 GetNumberOfChannels() override { return 0; }
    void SetMasterVolume(float) override {}
    void BlendMasterLimiter(const Kelto_DSPEffect&, float) override {}
    void SetMasterCompressor(const Kelto_DSPEffect&, float) override {}
    void ClearChannels(u32) override {}
    Kelto_Sound_MixerChannel* CreateChannel(const char*) override { return nullptr; }
    Kelto_Sound_MixerChannel* FindMixer(u32) override { return nullptr; }
    void ApplySettings(Kelto_Sound_MixerChannel*, const Kelto_Sound_MixerSettings&, float) override {}
    Kelto_Sound_MixerPreset* CreatePreset(const char*) override { return nullptr; }
    bool ApplyPreset(u32, float) override { return false; }
    void SetDefaultChannelKeys(const u32*) override {}
    void ResetPresetStack() override {}
    void QueuePreset(u32, float) override {}
    void GetPresetStack(u32* puKeys) override
    {
        for (u32 u = 0; u < KELTO_SOUND_MIXER_LIST_SIZE; ++u)
            puKeys[u] = 0;
    }
    Kelto_SoundEvent_Sample* CreateSample(const char*, bool*) override { return nullptr; }
    Kelto_SoundEvent* CreateEvent(const char*, bool*, u32) override { return nullptr; }
    Kelto_SoundEvent* FindEvent(u32) override { return nullptr; }
    Kelto_SoundEvent_Sample* FindSample(u32) override { return nullptr; }
    void AddMapping(u32, u32) override {}
    void SetGlobalInstanceLimit(u32) override {}
    void SetPlaybackType(Kelto_SoundEvent&, s32) override {}
    Kelto_Phonon* CreatePhonon(u32) override { return nullptr; }
    void FinishPhonon(Kelto_Phonon&) override {}
};

// The streamed sounds; the background-sound members keep what the readers do with nothing
// installed (a controller GUID counter of their own, everything else dropped).
class StreamingChunkAdapter : public Kelto_Chunk_StreamingSoundSystem
{
public:
    s32 GetNumberOfZones() override { return 0; }
    void DeleteCurrentStreams() override {}
    void SetNextControllerGuid(u32 uGuid) override { m_uNextControllerGuid = uGuid; }
    u32 AllocateControllerGuid() override { return m_uNextControllerGuid++; }
    void SetDefaultSound(const Kelto_StreamingBackgroundSound_Default&) override {}
    void SetFlags(u32) override {}
    void SetZones(std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>>&,
                  std::unique_ptr<Kelto_AABB_Tree>&) override
    {
    }
    Kelto_StreamingBackgroundSound_Zone* GetZone(s32) override { return nullptr; }
    void RegisterStreamedSound(const char* szName, const char* szPath, u32 uOffset, bool bFlag) override
    {
        Kelto_Audio_System::AddStreamInfo(szName, szPath, uOffset, bFlag ? 1u : 0u, 0u);
    }

private:
    u32 m_uNextControllerGuid = 0;
};

AudioChunkAdapter s_xAudioAdapter;
StreamingChunkAdapter s_xStreamingAdapter;
} // namespace

void Kelto_Audio_ChunkAdapter::Install()
{
    Kelto_Chunk_AudioSystem::Install(&s_xAudioAdapter);
    Kelto_Chunk_StreamingSoundSystem::Install(&s_xStreamingAdapter);
}

void Kelto_Audio_ChunkAdapter::Uninstall()
{
    if (Kelto_Chunk_AudioSystem::GetInstance() == &s_xAudioAdapter)
        Kelto_Chunk_AudioSystem::Install(nullptr);
    if (Kelto_Chunk_StreamingSoundSystem::GetInstance() == &s_xStreamingAdapter)
        Kelto_Chunk_StreamingSoundSystem::Install(nullptr);
}
