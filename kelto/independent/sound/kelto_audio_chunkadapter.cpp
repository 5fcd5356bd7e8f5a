/*
 * Connects the chunk system to the sound systems: two adapters implement the chunk side's
 * interfaces and pass each call on to the static systems for audio, mixer, reverb, sound events,
 * phonons and background sounds. Install hands both adapters to the chunk system, and Uninstall
 * takes them out again. Little is decided here beyond checking effect types, guarding against a
 * missing mixer and converting arguments. The one piece of state the adapters hold themselves is
 * the counter for controller GUIDs, which has to be set before GUIDs are drawn from it.
 */
#include "kelto/independent/sound/kelto_audio_chunkadapter.h"

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_phonon.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"

namespace
{
class AudioChunkAdapter : public Kelto_Chunk_AudioSystem
{
public:
    // The mixer keeps its data only while it is initialised: one set of mixer data per
    // initialisation.
    bool Provides(Part ePart) const override
    {
        // Four parts are provided whatever state the sound systems are in. PART_MIXER alone
        // depends on the mixer instance, which is read anew at each call, so the answer for it can
        // change between two calls. A part not named here gets false.
        return ePart == PART_DSP_AND_REVERB_PRESETS || ePart == PART_REVERB_VOLUMES || ePart == PART_SOUND_EVENTS || ePart == PART_PHONONS ||
               (ePart == PART_MIXER && Kelto_Sound_Mixer_System::s_pxInstance);
    }

    void StoreDSPChain(u32 uKey, const Kelto_DSPChain& xChain) override { Kelto_Audio_System::AddDSPEffects(uKey, xChain); }
    Kelto_ReverbPreset* CreateReverbPreset(const char* szName, bool* pbExisted) override
    {
        return Kelto_Audio_System::CreateReverb(szName, pbExisted);
    }

    // Mixer: reached only while the mixer is initialised (Provides).
    u32 GetNumberOfChannels() override
    {
        Kelto_Sound_Mixer* pxMixer = Kelto_Sound_Mixer_System::s_pxInstance;
        // Without a mixer the count is 0, the same answer as for a mixer with no channels.
        return pxMixer ? static_cast<u32>(pxMixer->m_xChannelsArray.size()) : 0;
    }
    void SetMasterVolume(float fVolume) override
    {
        if (!Kelto_Sound_Mixer_System::s_pxInstance)
            return;
        // The field is written directly, past any setter, so MarkDirty has to follow to tell the
        // mixer system of the change.
        Kelto_Sound_Mixer_System::s_pxInstance->m_fMasterVolume = fVolume;
        Kelto_Sound_Mixer_System::MarkDirty();
    }
    void BlendMasterLimiter(const Kelto_DSPEffect& xLimiter, float fTime) override
    {
        // The type is tested before the cast because static_cast checks nothing at run time:
        // reading another effect as a limiter would be undefined behaviour. An effect of another
        // type is ignored and the current limiter state stays.
        if (xLimiter.GetType() == KELTO_DSP_LIMITER)
            Kelto_Audio_System::SetGlobalDSPStateA(static_cast<const Kelto_Audio_DSP_Limiter&>(xLimiter).Parameters(),
                                                   fTime);
    }
    void SetMasterCompressor(const Kelto_DSPEffect& xCompressor, float fTime) override
    {
        if (xCompressor.GetType() != KELTO_DSP_COMPRESSOR)
            return;
        const Kelto_Audio_CompressorParameters& xParameters =
            static_cast<const Kelto_Audio_DSP_Compressor&>(xCompressor).Parameters();
        // The compressor goes to two places: the mixer system gets the parameters without a time,
        // the audio system gets the same parameters with the fade time. The limiter above goes to
        // the audio system alone.
        Kelto_Sound_Mixer_System::SetMasterCompressor(xParameters);
        Kelto_Audio_System::SetGlobalDSPStateB(xParameters, fTime);
    }
    void ClearChannels(u32 uCount) override
    {
        if (Kelto_Sound_Mixer_System::s_pxInstance)
            Kelto_Sound_Mixer_System::s_pxInstance->m_xChannelsArray.reserve(uCount);
    }
    Kelto_Sound_MixerChannel* CreateChannel(const char* szName) override
    {
        return Kelto_Sound_Mixer_System::CreateChannel(szName);
    }
    Kelto_Sound_MixerChannel* FindMixer(u32 uKey) override { return Kelto_Sound_Mixer_System::FindMixer(uKey); }
    void ApplySettings(Kelto_Sound_MixerChannel* pxChannel, const Kelto_Sound_MixerSettings& xSettings,
                       float fFadeTime) override
    {
        // A null channel is ignored, so a caller can hand on the result of a lookup without
        // testing it first.
        if (pxChannel)
            pxChannel->ApplySettings(xSettings, fFadeTime);
    }
    Kelto_Sound_MixerPreset* CreatePreset(const char* szName) override
    {
        return Kelto_Sound_Mixer_System::CreatePreset(szName);
    }
    bool ApplyPreset(u32 uKey, float fFadeTime) override { return Kelto_Sound_Mixer_System::ApplyPreset(uKey, fFadeTime); }
    void SetDefaultChannelKeys(const u32* puKeys) override
    {
        // The array has to hold at least three keys; neither a null pointer nor a shorter array is
        // caught here. The keys are passed on in array order.
        Kelto_Sound_Mixer_System::SetDefaultChannelHashes(puKeys[0], puKeys[1], puKeys[2]);
    }
    void ResetPresetStack() override { Kelto_Sound_Mixer_System::ResetPresetStack(); }
    void QueuePreset(u32 uKey, float fFadeTime) override { Kelto_Sound_Mixer_System::QueuePreset(uKey, fFadeTime); }
    void GetPresetStack(u32* puKeys) override { Kelto_Sound_Mixer_System::GetPresetStack(puKeys); }

    Kelto_Zone_Controller* GetReverbVolumeController() override { return Kelto_ReverbVolume_System::GetController(); }

    // Sound events: the storage, which lives from program start to exit.
    Kelto_SoundEvent_Sample* CreateSample(const char* szName, bool* pbExisted) override
    {
        // The flag pointer goes through untouched, so it is the storage that reports whether the
        // name was already there.
        return Kelto_SoundEvent_Storage::AddSample(szName, pbExisted);
    }
    Kelto_SoundEvent* CreateEvent(const char* szName, bool* pbExisted, u32 uHash) override
    {
        return Kelto_SoundEvent_Storage::AddEvent(szName, pbExisted, uHash);
    }
    // This lookup goes through the event system, whereas samples are looked up in the storage
    // directly.
    Kelto_SoundEvent* FindEvent(u32 uHash) override { return Kelto_SoundEvent_System::FindEvent(uHash); }
    Kelto_SoundEvent_Sample* FindSample(u32 uHash) override { return Kelto_SoundEvent_Storage::FindSample(uHash); }
    void AddMapping(u32 uAliasKey, u32 uTargetHash) override { Kelto_SoundEvent_Storage::AddMapping(uAliasKey, uTargetHash); }
    void SetGlobalInstanceLimit(u32 uLimit) override { Kelto_SoundEvent_System::SetDefaultMaxInstances(uLimit); }
    void SetPlaybackType(Kelto_SoundEvent& rxEvent, s32 iType) override
    {
        // The conversion to unsigned does no range check: a type of -1 arrives as 4294967295.
        rxEvent.SetPlaybackType(static_cast<u32>(iType));
    }

    Kelto_Phonon* CreatePhonon(u32 uGuid) override { return Kelto_Phonon_System::CreatePhonon(uGuid); }
    void FinishPhonon(Kelto_Phonon& rxPhonon) override { Kelto_Phonon_System::FinishPhonon(rxPhonon); }
};

// The streamed sounds and the background sounds' zones.
class StreamingChunkAdapter : public Kelto_Chunk_StreamingSoundSystem
{
public:
    s32 GetNumberOfZones() override { return Kelto_StreamingBackgroundSound_System::GetNumberOfSounds(); }
    void DeleteCurrentStreams() override { Kelto_StreamingBackgroundSound_System::StopAll(); }
    void SetNextControllerGuid(u32 uGuid) override { m_uNextControllerGuid = uGuid; }
    // Hands out the current value and then steps it: after SetNextControllerGuid(100) two calls
    // return 100 and 101, and 102 is next. Without a start value the numbering begins at 0.
    // Nothing here checks whether a GUID is already in use, so the start value has to leave room
    // for all the GUIDs drawn after it.
    u32 AllocateControllerGuid() override { return m_uNextControllerGuid++; }
    void SetDefaultSound(const Kelto_StreamingBackgroundSound_Default& xDefault) override
    {
        // The default sound is unpacked into its key, volume and priority, so the background sound
        // system needs no knowledge of the chunk side's struct.
        Kelto_StreamingBackgroundSound_System::SetDefaultSound(xDefault.m_uSoundKey, xDefault.m_fVolume,
                                                               xDefault.m_uPriority);
    }
    void SetFlags(u32 uFlags) override { Kelto_StreamingBackgroundSound_System::SetFlags(uFlags); }
    void SetZones(std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>>& rapxZones,
                  std::unique_ptr<Kelto_AABB_Tree>& rpxTree) override
    {
        // Both owners are passed by non-const reference, which lets the background sound system
        // move the zones and the tree out of them. A caller should not count on still owning
        // either after this call.
        Kelto_StreamingBackgroundSound_System::SetZones(rapxZones, rpxTree);
    }
    Kelto_StreamingBackgroundSound_Zone* GetZone(s32 iIndex) override
    {
        return Kelto_StreamingBackgroundSound_System::GetZone(iIndex);
    }
    void RegisterStreamedSound(const char* szName, const char* szPath, u32 uOffset, bool bFlag) override
    {
        // The bool becomes a flag word of 1 or 0, and the last argument is 0 for every sound
        // registered this way.
        Kelto_Audio_System::AddStreamInfo(szName, szPath, uOffset, bFlag ? 1u : 0u, 0u);
    }

private:
    u32 m_uNextControllerGuid = 0;
};

// Both adapters have static storage, so the addresses given out by Install stay valid while the
// program runs and nobody has to delete them. The GUID counter therefore also survives an
// Uninstall followed by an Install.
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
    // Each adapter is removed only if it is still the installed one. An implementation that
    // someone else has put in its place stays, and the two interfaces are tested separately
    // because one may have been replaced without the other. A second call finds neither adapter
    // and does nothing.
    if (Kelto_Chunk_AudioSystem::GetInstance() == &s_xAudioAdapter)
        Kelto_Chunk_AudioSystem::Install(nullptr);
    if (Kelto_Chunk_StreamingSoundSystem::GetInstance() == &s_xStreamingAdapter)
        Kelto_Chunk_StreamingSoundSystem::Install(nullptr);
}
