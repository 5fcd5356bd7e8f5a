// The mixer's preset messages as a client machine's engine-message handler receives them:
// each record of the input is {kind byte, data length byte, data}; the kind picks the queue or
// the unqueue message (or, for other values, leaves the stack alone and runs one mixer update
// a quarter second later), the data may be short, long or name any preset. The mixer holds
// "Master", "Music" and a code channel, the presets Default, an untimed one, a timed one and
// a high-priority one. After every input the stack is contiguous from a Default at slot 0, the
// top names the last occupied slot, every volume is finite and every message is back in the
// pool.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"

namespace
{
kelto_fuzz::TimeSetup* g_pxTime = nullptr;
std::vector<Kelto_Sound_Mixer_Channel*> g_apxChannels;

struct PresetSpec
{
    const char* szName;
    u8 ucPriority;
    float fDuration;
};
const PresetSpec s_axPresets[] = {{"Default", 0, 0.0f}, {"Combat", 1, 0.0f}, {"Stinger", 1, 2.0f}, {"Menu", 9, 0.0f}};

void BuildMixer()
{
    Kelto_Sound_Mixer_System::Initialise();
    g_apxChannels.clear();
    for (const char* szName : {"Master", "Music", "code_Voice"})
    {
        Kelto_Sound_Mixer_Channel* pxChannel = Kelto_Sound_Mixer_System::CreateChannel(szName);
        pxChannel->SetOutput(szName[0] == 'c' ? "Music" : "Master");
        g_apxChannels.push_back(pxChannel);
    }
    g_apxChannels.back()->m_bCodeChannel = true;
    float fVolume = 0.25f;
    for (const PresetSpec& x : s_axPresets)
    {
        Kelto_Sound_Mixer_Preset* pxPreset = Kelto_Sound_Mixer_System::CreatePreset(x.szName);
        pxPreset->m_ucPriority = x.ucPriority;
        pxPreset->m_fDuration = x.fDuration;
        Kelto_Sound_Mixer_ChannelSettings xSettings;
        xSettings.m_fVolume = fVolume;
        xSettings.m_bSolo = x.ucPriority == 9;
        xSettings.m_bMute = x.fDuration > 0.0f;
        for (const char* szChannel : {"Music", "code_Voice", "Missing"})
            pxPreset->m_axEntries.emplace_back(xSettings, szChannel);
        fVolume += 0.25f;
    }
    Kelto_Sound_Mixer_System::ApplyPreset(uMIXER_HASHID_DEFAULT, 0.0f);
}

void Check()
{
    if (Kelto_Sound_Mixer_System::GetStackSlot(0).m_uPresetHash != uMIXER_HASHID_DEFAULT)
        __builtin_trap();
    const u32 uTop = Kelto_Sound_Mixer_System::GetTopSlotIndex();
    for (u32 u = 0; u < KELTO_SOUND_MIXER_LIST_SIZE; ++u)
        if ((Kelto_Sound_Mixer_System::GetStackSlot(u).m_uPresetHash != 0) != (u <= uTop))
            __builtin_trap();
    for (const Kelto_Sound_Mixer_Channel* pxChannel : g_apxChannels)
        if (!std::isfinite(Kelto_Sound_Mixer_System::GetChannelVolume(pxChannel)))
            __builtin_trap();
}

void WriteSeeds()
{
    auto Record = [](std::vector<u8>& au, u8 ucKind, u32 uHash, float fFade) {
        au.push_back(ucKind);
        au.push_back(8);
        const u8* puc = reinterpret_cast<const u8*>(&uHash);
        au.insert(au.end(), puc, puc + 4);
        puc = reinterpret_cast<const u8*>(&fFade);
        au.insert(au.end(), puc, puc + 4);
    };
    std::vector<u8> au;
    Record(au, 0, Kelto_GetHashID("Combat"), 0.5f);
    Record(au, 0, Kelto_GetHashID("Stinger"), -1.0f);
    Record(au, 1, Kelto_GetHashID("Stinger"), -1.0f);
    Record(au, 2, 0, 0.0f);
    Record(au, 1, Kelto_GetHashID("Combat"), 0.0f);
    kelto_fuzz::WriteSeed("queue_unqueue", au);
    au.clear();
    for (int i = 0; i < 11; ++i)
        Record(au, 0, Kelto_GetHashID(i % 2 ? "Combat" : "Menu"), 0.0f);
    kelto_fuzz::WriteSeed("full_stack", au);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pxTime = &kelto_fuzz::StartMessageNetwork(true, 4);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const kelto_fuzz::MessageLeakCheck xLeaks;
    BuildMixer();
    size_t u = 0;
    while (u + 2 <= uSize)
    {
        const u8 ucKind = pucData[u];
        const u32 uLength = std::min<u32>(pucData[u + 1], static_cast<u32>(uSize - u - 2));
        u += 2;
        if (ucKind % 3 == 2)
        {
            g_pxTime->Tick();
            Kelto_Sound_Mixer_System::Update();
        }
        else
        {
            const u16 usID = ucKind % 3 == 0 ? KELTO_MSG_SOUND_MIXER_PRESET_QUEUE : KELTO_MSG_SOUND_MIXER_PRESET_UNQUEUE;
            kelto_fuzz::DeliverMessage(usID, pucData + u, uLength,
                                       [](Kelto_Message* pxMessage) { Kelto_Client::HandleMessage(pxMessage); });
        }
        u += uLength;
        Check();
    }
    Kelto_Sound_Mixer_System::Update();
    Check();
    Kelto_Sound_Mixer_System::Shutdown();
    xLeaks.Check();
    return 0;
}
