/*
 * Constructing the double installs it as the audio system, and destroying it leaves none
 * installed, so a test keeps one alive while it reads chunks. What a reader creates or stores goes
 * into public containers that the test inspects afterwards. Repeated keys are met in two ways:
 * samples, events and reverb presets hand back the existing entry and flag it, while mixer presets
 * and phonons give null. Objects handed out by the Create and Find calls still belong to the
 * double.
 */
#ifndef AUDIO_SYSTEM_DOUBLE_H
#define AUDIO_SYSTEM_DOUBLE_H

// An audio system that keeps what the sound chunk readers hand it, in maps by key, and
// records the calls whose order matters.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/core/kelto_hashid.h"

class AudioSystemDouble : public Kelto_Chunk_AudioSystem
{
public:
    AudioSystemDouble() { Install(this); }
    // Installs null and not whatever was installed before, so the lifetimes of two doubles must
    // not overlap.
    ~AudioSystemDouble() override { Install(nullptr); }

    struct StoredChain
    {
        std::string sName;
        std::vector<std::shared_ptr<Kelto_DSPEffect>> axEffects;
        // Runs parallel to axEffects: entry n is the record version of effect n.
        std::vector<u32> auRecordVersions;
    };

    // Stores copies, so the result doesn't depend on how long the caller keeps its chain. A second
    // chain under the same key replaces the first, which is why both lists are cleared.
    void StoreDSPChain(u32 uKey, const Kelto_DSPChain& xChain) override
    {
        StoredChain& rx = m_xChains[uKey];
        // A name without a string becomes empty, since a std::string must not be built from a null
        // pointer.
        rx.sName = xChain.m_xName.GetString() ? xChain.m_xName.GetString() : "";
        rx.axEffects.clear();
        rx.auRecordVersions.clear();
        for (u32 u = 0; u < xChain.GetNumEffects(); ++u)
        {
            const Kelto_DSPEffect* p = xChain.GetEffect(u);
            // The effect is created from its type number first, so the copy has the right concrete
            // class before the parameters are copied in.
            std::shared_ptr<Kelto_DSPEffect> pxCopy(Kelto_Audio_DSP_CreateEffect((u32)p->GetType()));
            pxCopy->CopyParameters(*p);
            rx.axEffects.push_back(pxCopy);
            rx.auRecordVersions.push_back(p->GetRecordVersion());
        }
    }
    Kelto_ReverbPreset* CreateReverbPreset(const char* szName, bool* pbExisted) override
    {
        // The lookup has to come before the operator[] below, which inserts a missing key and
        // would make every preset seem to exist.
        const u32 uKey = Kelto_GetHashID(szName);
        *pbExisted = m_xReverbPresets.count(uKey) != 0;
        // Elements of a std::map don't move, so the pointer stays good when more presets are
        // added.
        return &m_xReverbPresets[uKey];
    }
    // A test sets m_bNoController to see how a reader copes without a controller.
    Kelto_Zone_Controller* GetReverbVolumeController() override { return m_bNoController ? nullptr : &m_xVolumes; }

    u32 GetNumberOfChannels() override { return (u32)m_axChannels.size(); }
    void SetMasterVolume(float f) override { m_fMasterVolume = f; }
    void BlendMasterLimiter(const Kelto_DSPEffect& x, float fTime) override
    {
        // The cast is unchecked: the caller must pass a limiter here, and a compressor in
        // SetMasterCompressor. Each call adds a copy, so repeated settings can be counted.
        m_axLimiter.push_back(static_cast<const Kelto_Audio_DSP_Limiter&>(x));
        m_fBlendTime = fTime;
    }
    void SetMasterCompressor(const Kelto_DSPEffect& x, float) override
    {
        m_axCompressor.push_back(static_cast<const Kelto_Audio_DSP_Compressor&>(x));
    }
    // Destroys the channels, so pointers handed out earlier become invalid. The count only
    // reserves room; GetNumberOfChannels gives 0 until channels are created.
    void ClearChannels(u32 uCount) override
    {
        m_axChannels.clear();
        m_axChannels.reserve(uCount);
    }
    Kelto_Sound_MixerChannel* CreateChannel(const char* szName) override
    {
        // Each channel has its own allocation, so its address holds even when the vector grows.
        // Names are not checked for repeats, and FindMixer returns the first match.
        m_axChannels.push_back(std::make_unique<Kelto_Sound_MixerChannel>(szName));
        return m_axChannels.back().get();
    }
    Kelto_Sound_MixerChannel* FindMixer(u32 uKey) override
    {
        for (std::unique_ptr<Kelto_Sound_MixerChannel>& p : m_axChannels)
            if (p->GetHashID() == uKey)
                return p.get();
        return nullptr;
    }
    void ApplySettings(Kelto_Sound_MixerChannel* pxChannel, const Kelto_Sound_MixerSettings& xSettings,
                       float fFade) override
    {
        pxChannel->m_xSettings = xSettings;
        m_afApplyFades.push_back(fFade);
    }
    // A repeated name gives null and leaves the first preset untouched. The preset called Default
    // gets priority 0 and any other gets 1.
    Kelto_Sound_MixerPreset* CreatePreset(const char* szName) override
    {
        const u32 uKey = Kelto_GetHashID(szName);
        if (m_xPresets.count(uKey))
            return nullptr;
        Kelto_Sound_MixerPreset& rx = m_xPresets[uKey];
        rx.m_xName = szName;
        rx.m_uHashID = uKey;
        rx.m_ucPriority = uKey == Kelto_GetHashID("Default") ? 0 : 1;
        return &rx;
    }
    // The call is logged even when the preset is unknown; only the return value tells.
    // std::to_string writes six decimals, so key 7 with a fade of 0.5 reads "apply 7 0.500000".
    bool ApplyPreset(u32 uKey, float fFade) override
    {
        m_asCalls.push_back("apply " + std::to_string(uKey) + " " + std::to_string(fFade));
        return m_xPresets.count(uKey) != 0;
    }
    // Reads exactly three keys, so the pointer must lead to at least that many.
    void SetDefaultChannelKeys(const u32* pu) override { m_auDefaultKeys.assign(pu, pu + 3); }
    void ResetPresetStack() override { m_asCalls.push_back("reset"); }
    void QueuePreset(u32 uKey, float fFade) override
    {
        m_asCalls.push_back("queue " + std::to_string(uKey) + " " + std::to_string(fFade));
    }
    // Fills the caller's whole array, which needs room for KELTO_SOUND_MIXER_LIST_SIZE keys, from
    // values the test put in m_auStack.
    void GetPresetStack(u32* pu) override
    {
        for (u32 u = 0; u < KELTO_SOUND_MIXER_LIST_SIZE; ++u)
            pu[u] = m_auStack[u];
    }

    // Name and hash are set only on creation. On a repeat the caller gets the stored sample with
    // its earlier contents.
    Kelto_SoundEvent_Sample* CreateSample(const char* szName, bool* pbExisted) override
    {
        const u32 uKey = Kelto_GetHashID(szName);
        *pbExisted = m_xSamples.count(uKey) != 0;
        if (!*pbExisted)
        {
            m_xSamples[uKey] = std::make_unique<Kelto_SoundEvent_Sample>();
            m_xSamples[uKey]->m_xName = szName;
            m_xSamples[uKey]->m_uHashID = uKey;
        }
        return m_xSamples[uKey].get();
    }
    Kelto_SoundEvent* CreateEvent(const char* szName, bool* pbExisted, u32 uHash) override
    {
        // A hash other than 0 takes the place of the name's own. Such an event is found by
        // FindEvent with that hash, but by Event only if the name hashes to the same value.
        const u32 uKey = uHash ? uHash : Kelto_GetHashID(szName);
        *pbExisted = m_xEvents.count(uKey) != 0;
        if (!*pbExisted)
        {
            m_xEvents[uKey] = std::make_unique<Kelto_SoundEvent>();
            m_xEvents[uKey]->m_xName = szName;
            m_xEvents[uKey]->m_uHashID = uKey;
        }
        return m_xEvents[uKey].get();
    }
    Kelto_SoundEvent* FindEvent(u32 uHash) override
    {
        // Uses find and not operator[], so that asking for an unknown event doesn't create an
        // empty one.
        auto it = m_xEvents.find(uHash);
        return it == m_xEvents.end() ? nullptr : it->second.get();
    }
    Kelto_SoundEvent_Sample* FindSample(u32 uHash) override
    {
        auto it = m_xSamples.find(uHash);
        return it == m_xSamples.end() ? nullptr : it->second.get();
    }
    void AddMapping(u32 uAlias, u32 uTarget) override { m_axMappings.push_back({uAlias, uTarget}); }
    void SetGlobalInstanceLimit(u32 u) override { m_uGlobalLimit = u; }
    void SetPlaybackType(Kelto_SoundEvent& rxEvent, s32 iType) override
    {
        // The number of playables at this moment goes into the log, which shows whether the type
        // was set before or after they were added: type 2 on an event with three reads "type 2
        // over 3".
        m_asCalls.push_back("type " + std::to_string(iType) + " over " + std::to_string(rxEvent.m_apxPlayables.size()));
        rxEvent.SetPlaybackType(static_cast<u32>(iType));
    }
    Kelto_Phonon* CreatePhonon(u32 uGuid) override
    {
        // A GUID already in use gives null, and the first phonon stays as it was.
        if (m_xPhonons.count(uGuid))
            return nullptr;
        m_xPhonons[uGuid] = std::make_unique<Kelto_Phonon>();
        m_xPhonons[uGuid]->m_uGuid = uGuid;
        return m_xPhonons[uGuid].get();
    }
    // Records only the GUID, in the order the phonons were finished.
    void FinishPhonon(Kelto_Phonon& rx) override { m_auFinished.push_back(rx.m_uGuid); }

    // Looks up by name for the test's own checks; null means that no event is stored under the
    // name's hash.
    const Kelto_SoundEvent* Event(const char* szName) const
    {
        auto it = m_xEvents.find(Kelto_GetHashID(szName));
        return it == m_xEvents.end() ? nullptr : it->second.get();
    }
    const Kelto_SoundEvent_Sample* Sample(const char* szName) const
    {
        auto it = m_xSamples.find(Kelto_GetHashID(szName));
        return it == m_xSamples.end() ? nullptr : it->second.get();
    }

    std::map<u32, StoredChain> m_xChains;
    std::map<u32, Kelto_ReverbPreset> m_xReverbPresets;
    Kelto_ReverbVolume_Controller m_xVolumes;
    bool m_bNoController = false;
    float m_fMasterVolume = 0.0f;
    float m_fBlendTime = 0.0f;
    std::vector<Kelto_Audio_DSP_Limiter> m_axLimiter;
    std::vector<Kelto_Audio_DSP_Compressor> m_axCompressor;
    std::vector<std::unique_ptr<Kelto_Sound_MixerChannel>> m_axChannels;
    std::vector<float> m_afApplyFades;
    std::map<u32, Kelto_Sound_MixerPreset> m_xPresets;
    std::vector<u32> m_auDefaultKeys;
    u32 m_auStack[KELTO_SOUND_MIXER_LIST_SIZE] = {};
    // One log for apply, queue, reset and playback type calls, so a test can check their order
    // relative to each other.
    std::vector<std::string> m_asCalls;
    std::map<u32, std::unique_ptr<Kelto_SoundEvent_Sample>> m_xSamples;
    std::map<u32, std::unique_ptr<Kelto_SoundEvent>> m_xEvents;
    std::vector<std::pair<u32, u32>> m_axMappings;
    u32 m_uGlobalLimit = 0;
    std::map<u32, std::unique_ptr<Kelto_Phonon>> m_xPhonons;
    std::vector<u32> m_auFinished;
};

#endif
