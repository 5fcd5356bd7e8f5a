/*
 * Loads a level's mixer setup into the audio system and carries the preset stack through save
 * blocks. Both readers copy the raw header words into a typed record, then call its Process with
 * the stream behind it. The setup is one forward pass in which master values, channels and presets
 * take effect as they are read, so a later failure leaves the earlier ones applied. Every
 * variable-length table has its count checked against the bytes left before anything is sized by
 * it. With no mixer installed the same bytes are still consumed, which keeps the pass aligned and
 * its checks active.
 */
#include "kelto/independent/chunksystem/kelto_chunk_soundmixer.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"

namespace
{
const u32 MIXER_NAME_BUFFER = 128;

// Copies instead of casting the pointer, so the header words need no particular type or alignment.
// TRecord has to be trivially copyable, and puHeader must offer at least sizeof(TRecord) bytes.
template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool ReadMixerChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_SoundEvent_Mixer>(puHeader).Process(xStream);
}
bool ReadMixerInGameChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_Sound_Mixer_InGame>(puHeader).Process(xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xMixer(KELTO_CHUNK_ID('S', 'D', 'M', 'X'), &ReadMixerChunk);

// The constructor runs during static initialisation and installs the reader and the writer under
// the same id, so what is saved can be loaded again.
struct InGameRegistrar
{
    InGameRegistrar()
    {
        Kelto_LoadAndSave::SetSaveChunkReader(KELTO_CHUNK_ID('S', 'M', 'X', 'G'), &ReadMixerInGameChunk);
        Kelto_LoadAndSave::SetSaveChunkWriter(KELTO_CHUNK_ID('S', 'M', 'X', 'G'),
                                              &Kelto_Chunk_Sound_Mixer_InGame::WriteToSaveBlock);
    }
};
const InGameRegistrar g_xInGame;

// The preset with this key is special in three places: its scratch copy gets priority 0, it is
// applied once loading ends, and it is left out when a saved stack is queued again.
u32 DefaultPresetKey()
{
    return Kelto_GetHashID("Default");
}

// The product is formed in 64 bits so that a corrupt count cannot wrap: 357913942 presets of 12
// bytes make 4294967304, which 32 bits would turn into 8 and accept.
bool Fits(u64 uCount, u64 uBytesEach, const Kelto_Chunk_Stream& xStream)
{
    return uCount * uBytesEach <= xStream.GetBytesLeft();
}

// Expects the preset's name to be consumed already and starts at its value. pbOk is written only
// on failure, so the caller sets it to true beforehand; after a failure the stream stands inside
// the preset and cannot be read further.
void ReadPresetBody(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_Sound_MixerPreset& rxPreset, bool* pbOk)
{
    u32 uEntries = 0;
    rxStream >> rxPreset.m_fValue >> uEntries;
    // An entry takes at least its channel name, its key and its settings record.
    if (!Fits(uEntries, 8 + Kelto_Sound_MixerSettings::GetRecordBytes(uVersion), rxStream))
    {
        KELTO_ASSERTF(false, "Mixer preset '%s': %u entries do not fit the %u bytes left",
                      rxPreset.m_xName.GetString() ? rxPreset.m_xName.GetString() : "", uEntries,
                      rxStream.GetBytesLeft());
        *pbOk = false;
        return;
    }
    // Sized only after the check above, so a bad count never becomes a huge allocation.
    rxPreset.m_axEntries.resize(uEntries);
    for (Kelto_Sound_MixerPresetEntry& rxEntry : rxPreset.m_axEntries)
    {
        rxStream.ReadStringObject(&rxEntry.m_xChannelName);
        rxStream >> rxEntry.m_uChannelKey;
        rxEntry.m_xSettings.ReadFromChunkStream(rxStream, uVersion);
    }
    // Fields were appended by version, and an older preset keeps the values it came in with. A
    // version 5 preset, for instance, ends after its duration.
    if (uVersion >= 2)
        rxStream >> rxPreset.m_ucPriority >> rxPreset.m_fFadeInTime >> rxPreset.m_fFadeOutTime >>
            rxPreset.m_fDuration;
    if (uVersion >= 6)
        rxStream >> rxPreset.m_uMasterDSPPreset;
    // Only version 8 has these four bytes. Left unread, they would be taken for the start of the
    // next preset's name.
    if (uVersion == 8)
        rxStream.SkipBytes(4);
    if (uVersion >= 11)
        rxStream >> rxPreset.m_bMasterDSP;
}
} // namespace

bool Kelto_Chunk_SoundEvent_Mixer::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for sound mixers", (int)uVersion);
        return false;
    }
    // Without an initialised mixer the settings, channels and presets are read, checked and dropped.
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_MIXER);
    // Tested before the first read, so a second chunk cannot disturb the volume or the channels
    // already in use.
    if (pxSystem && pxSystem->GetNumberOfChannels() != 0)
    {
        KELTO_ASSERT(false, "Mixer channels already loaded?");
        return false;
    }

    float fMasterVolume = 1.0f;
    rxStream >> fMasterVolume;
    if (pxSystem)
        pxSystem->SetMasterVolume(fMasterVolume);
    if (uVersion >= 9)
    {
        // Read into a local even without a mixer, because the bytes have to be consumed either
        // way.
        Kelto_Audio_DSP_Limiter xLimiter;
        if (!xLimiter.ReadFromChunkStream(rxStream))
            return false;
        if (pxSystem)
            pxSystem->BlendMasterLimiter(xLimiter, 1.0f);
    }
    if (uVersion >= 10)
    {
        Kelto_Audio_DSP_Compressor xCompressor;
        if (!xCompressor.ReadFromChunkStream(rxStream))
            return false;
        if (pxSystem)
            pxSystem->SetMasterCompressor(xCompressor, 1.0f);
    }

    // The size of a settings record depends on the version, and both the channel check here and
    // the preset entry check rely on it.
    const u32 uSettingsBytes = Kelto_Sound_MixerSettings::GetRecordBytes(uVersion);
    u32 uChannels = 0;
    rxStream >> uChannels;
    // A channel takes at least its two names and its settings record.
    if (!Fits(uChannels, 8 + uSettingsBytes, rxStream))
    {
        KELTO_ASSERTF(false, "Mixer chunk: %u channels do not fit the %u bytes left", uChannels,
                      rxStream.GetBytesLeft());
        return false;
    }
    if (pxSystem)
        pxSystem->ClearChannels(uChannels);
    for (u32 u = 0; u < uChannels; ++u)
    {
        char acName[MIXER_NAME_BUFFER] = {};
        char acOutput[MIXER_NAME_BUFFER] = {};
        rxStream.ReadString(acName, sizeof(acName));
        rxStream.ReadString(acOutput, sizeof(acOutput));
        // Name, output and settings are all read before either continue below, so a channel that
        // is not created still leaves the stream at the next one.
        Kelto_Sound_MixerSettings xSettings;
        xSettings.ReadFromChunkStream(rxStream, uVersion);
        if (!pxSystem)
            continue;
        Kelto_Sound_MixerChannel* pxChannel = pxSystem->CreateChannel(acName);
        if (!pxChannel)
            continue;
        pxChannel->m_bCodeChannel = Kelto_String(acName).StartsWith("code_", true);
        // Among the channels read so far, never the channel itself nor one leading back to it.
        pxChannel->LinkOutput(pxSystem->FindMixer(Kelto_GetHashID(acOutput)), acOutput);
        pxSystem->ApplySettings(pxChannel, xSettings, 0.0f);
    }

    u32 uPresets = 0;
    rxStream >> uPresets;
    // A preset takes at least its name, its value and its entry count.
    if (!Fits(uPresets, 12, rxStream))
    {
        KELTO_ASSERTF(false, "Mixer chunk: %u presets do not fit the %u bytes left", uPresets,
                      rxStream.GetBytesLeft());
        return false;
    }
    for (u32 u = 0; u < uPresets; ++u)
    {
        char acName[MIXER_NAME_BUFFER] = {};
        rxStream.ReadString(acName, sizeof(acName));
        // Lives for one iteration, so the entries of a dropped preset are freed before the next is
        // read.
        Kelto_Sound_MixerPreset xScratch;
        // Null has two causes: no mixer at all, which is normal, or a refused name, which asserts.
        // Both fall through to the scratch preset.
        Kelto_Sound_MixerPreset* pxPreset = pxSystem ? pxSystem->CreatePreset(acName) : nullptr;
        if (pxSystem && !pxPreset)
            KELTO_ASSERT(false, "duplicate mixer preset entry");
        if (!pxPreset)
        {
            // A repeated preset is read and dropped.
            pxPreset = &xScratch;
            xScratch.m_xName = acName;
            xScratch.m_uHashID = Kelto_GetHashID(acName);
            xScratch.m_ucPriority = xScratch.m_uHashID == DefaultPresetKey() ? 0 : 1;
        }
        bool bOk = true;
        ReadPresetBody(rxStream, uVersion, *pxPreset, &bOk);
        if (!bOk)
            return false;
    }

    // Zero stands for "use the default". Keys 0, K, 0 become Cutscene, K and the background
    // default; before version 12 all three defaults apply.
    u32 auKeys[3] = {0, 0, 0};
    if (uVersion >= 12)
        rxStream >> auKeys[0] >> auKeys[1] >> auKeys[2];
    const u32 auDefaults[3] = {Kelto_GetHashID("Cutscene"), Kelto_GetHashID("Music"),
                               KELTO_SOUND_MIXER_DEFAULT_BACKGROUND_KEY};
    for (u32 u = 0; u < 3; ++u)
        if (auKeys[u] == 0)
            auKeys[u] = auDefaults[u];
    if (pxSystem)
    {
        // Comes after the preset loop because ApplyPreset is given only a key, and the preset
        // behind it has to exist by then.
        pxSystem->SetDefaultChannelKeys(auKeys);
        pxSystem->ApplyPreset(DefaultPresetKey(), 0.0f);
    }
    return true;
}

bool Kelto_Chunk_Sound_Mixer_InGame::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion != VERSION)
    {
        KELTO_ASSERT(false, "Unexpected version in mixer in-game chunk");
        return false;
    }
    // Ten keys of four bytes need 40 bytes. The check precedes all reads and the reset, so a short
    // chunk leaves the current stack as it was.
    if (rxStream.GetBytesLeft() < 4 * KELTO_SOUND_MIXER_LIST_SIZE)
    {
        KELTO_ASSERTF(false, "Mixer in-game chunk: %u bytes cannot hold the preset stack", rxStream.GetBytesLeft());
        return false;
    }
    u32 auKeys[KELTO_SOUND_MIXER_LIST_SIZE];
    for (u32& ruKey : auKeys)
        rxStream >> ruKey;
    // The stack is rebuilt through the queue, so the top preset fades in again.
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_MIXER);
    if (!pxSystem)
        return true;
    // The old stack is cleared first, then keys are queued in their saved order. Zeros are empty
    // slots, so a stack of Default, A and eight zeros queues A alone.
    pxSystem->ResetPresetStack();
    for (u32 uKey : auKeys)
        if (uKey != 0 && uKey != DefaultPresetKey())
            pxSystem->QueuePreset(uKey, -1.0f);
    return true;
}

void Kelto_Chunk_Sound_Mixer_InGame::Write(Kelto_Chunk_Stream& rxStream)
{
    // With no mixer there is no stack to save.
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_MIXER);
    if (!pxSystem)
        return;
    // Zeroed so that slots GetPresetStack does not fill are saved as 0, which Process skips. The
    // whole array is written regardless, since Process insists on the full length.
    u32 auKeys[KELTO_SOUND_MIXER_LIST_SIZE] = {};
    pxSystem->GetPresetStack(auKeys);
    rxStream.BeginChunk(KELTO_CHUNK_ID('S', 'M', 'X', 'G'), VERSION, 0);
    for (u32 uKey : auKeys)
        rxStream << uKey;
    rxStream.EndChunk();
}

// The result is the block's own failure flag, so having no mixer to save does not count as a
// failure by itself.
bool Kelto_Chunk_Sound_Mixer_InGame::WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(xStream);
    return !pxSaveBlock->HasWriteFailed();
}
