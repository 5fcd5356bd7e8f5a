#ifndef KELTO_AUDIO_FAKEVOICE_H
#define KELTO_AUDIO_FAKEVOICE_H

// A platform voice for tests: it records what its owner and the gain pipeline did to it
// (volume, pitch, plays, stops, the gains and sends handed over at each Commit) and answers
// IsPlaying, IsPreparing, its channel count and play position as the test scripts them. The
// fake platform hands out such voices by handle through the audio system's platform table.

#include <memory>
#include <vector>

#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_voice.h"

namespace kelto_audio_test
{
class FakeVoice : public Kelto_Audio_Voice
{
public:
    struct Committed
    {
        f32 afGains[KELTO_NUM_SPEAKERS];
        f32 fReverbSend;
        f32 fMasterDSPWetDry;
        f32 fOcclusion;
        f32 fDopplerPitch;
        f32 fHRTF;
        f32 fVolume;
    };

    explicit FakeVoice(const char* szName = "FakeVoice") : Kelto_Audio_Voice(szName) {}

    void Commit() override
    {
        Committed x;
        for (u32 u = 0; u < KELTO_NUM_SPEAKERS; ++u)
            x.afGains[u] = GetSpeakerGain(static_cast<eSpeaker>(u));
        x.fReverbSend = GetReverbSend();
        x.fMasterDSPWetDry = GetMasterDSPWetDry();
        x.fOcclusion = GetOcclusion();
        x.fDopplerPitch = GetDopplerPitch();
        x.fHRTF = GetHRTFAmount();
        x.fVolume = GetVolume();
        m_axCommitted.push_back(x);
    }
    void Play() override
    {
        ++m_uPlays;
        m_bPlaying = m_bStartsPlaying;
    }
    bool IsPlaying() override { return m_bPlaying; }
    f32 GetPlayPosition() override { return m_fPlayPosition; }
    void Pause() override { ++m_uPauses; }
    void Resume() override { ++m_uResumes; }
    bool IsPreparing() override { return m_bPreparing; }
    void ApplySeekHook() override { ++m_uSeekHooks; }
    void Stop() override
    {
        ++m_uStops;
        m_bPlaying = false;
    }
    u32 GetNumChannels() override { return m_uChannels; }
    // The attenuation sphere the voice was given.
    f32 GetMinimumDistance() const { return m_fMinimumDistance; }
    f32 GetMaximumDistance() const { return m_fMaximumDistance; }

    // Scripted answers.
    bool m_bPlaying = false;
    bool m_bStartsPlaying = true;
    bool m_bPreparing = false;
    u32 m_uChannels = 2;
    f32 m_fPlayPosition = 0.0f;

    // Recorded calls.
    u32 m_uPlays = 0;
    u32 m_uStops = 0;
    u32 m_uPauses = 0;
    u32 m_uResumes = 0;
    u32 m_uSeekHooks = 0;
    std::vector<Committed> m_axCommitted;
};

// Voices by handle (their index); released handles name no voice. Every update of the
// platform updates and commits its voices, as a platform with output does.
class FakePlatform
{
public:
    struct Created
    {
        u32 uHash;
        bool bStream;
        // The start position a stream was asked for.
        f32 fStart = 0.0f;
    };

    static FakePlatform& Get()
    {
        static FakePlatform s_x;
        return s_x;
    }
    static void Install()
    {
        Get() = FakePlatform();
        Kelto_Audio_System::SetPlatformHooks(&Hooks());
    }
    static void Uninstall()
    {
        Kelto_Audio_System::SetPlatformHooks(nullptr);
        Get() = FakePlatform();
    }
    static FakeVoice* Voice(s32 iHandle)
    {
        FakePlatform& x = Get();
        return iHandle >= 0 && iHandle < static_cast<s32>(x.m_apxVoices.size()) ? x.m_apxVoices[iHandle].get()
                                                                                 : nullptr;
    }

    std::vector<std::unique_ptr<FakeVoice>> m_apxVoices;
    std::vector<Created> m_axCreated;
    u32 m_uUpdates = 0;
    // New voices report that they are still preparing.
    bool m_bCreatePreparing = false;

private:
    static s32 Create(u32 uHash, bool bStream, f32 fStart = 0.0f)
    {
        FakePlatform& x = Get();
        x.m_apxVoices.push_back(std::make_unique<FakeVoice>());
        x.m_axCreated.push_back(Created{uHash, bStream, fStart});
        // A stream starts where it was asked to.
        if (bStream)
            x.m_apxVoices.back()->m_fPlayPosition = fStart;
        x.m_apxVoices.back()->m_bPreparing = x.m_bCreatePreparing;
        return static_cast<s32>(x.m_apxVoices.size()) - 1;
    }
    static void Update()
    {
        ++Get().m_uUpdates;
        for (std::unique_ptr<FakeVoice>& px : Get().m_apxVoices)
            if (px)
            {
                px->Update();
                px->Commit();
            }
    }
    static void Release(s32 iHandle)
    {
        if (Voice(iHandle))
            Get().m_apxVoices[iHandle].reset();
    }
    static const Kelto_Audio_PlatformHooks& Hooks()
    {
        static const Kelto_Audio_PlatformHooks s_xHooks = {
            []() { return true; },
            &FakePlatform::Update,
            []() {},
            []() {},
            [](const char*, u32, u32, u32, const void*) { return true; },
            [](u32 uHash, bool, bool, f32) { return Create(uHash, false); },
            [](u32 uHash, bool, bool, f32 fStart) { return Create(uHash, true, fStart); },
            [](bool, f32, f32) { return Create(0, true); },
            &FakePlatform::Release,
            [](s32 iHandle) -> Kelto_Audio_Voice* { return Voice(iHandle); },
            [](u32) -> Kelto_Audio_Buffer* { return nullptr; },
            [](u32, f32) {},
        };
        return s_xHooks;
    }
};
} // namespace kelto_audio_test

#endif
