/*
 * Loads the sound data chunks: samples, events, alias mappings, the global instance limit and
 * phonons. A registered function copies the raw header into a typed record, whose Process checks
 * the version and then reads the body field by field into an object made by the installed
 * Kelto_Chunk_AudioSystem. Without that system the same reads fill temporaries or are discarded,
 * so the stream advances alike. References are resolved by hash while reading, so samples, child
 * events and mixers must be present before an event that names them, and events before the phonons
 * that use them. Stored counts are checked against the bytes left before they are used.
 */
#include "kelto/independent/chunksystem/kelto_chunk_soundevent.h"

#include <algorithm>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_audio.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/volume/kelto_volume.h"

namespace
{
const u32 SOUND_NAME_BUFFER = 128;

// The record type appears only in the return value, so callers must name it. The header words have
// to cover the whole record, since sizeof(TRecord) bytes are copied.
template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool ReadSampleChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_SoundEvent_Sample>(puHeader).Process(xStream);
}
bool ReadEventChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_SoundEvent_Event>(puHeader).Process(xStream);
}
bool ReadMappingChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_SoundEvent_Mapping>(puHeader).Process(xStream);
}
bool ReadGlobalSettingsChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_SoundEvent_GlobalSettings>(puHeader).Process(xStream);
}
bool ReadPhononChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_SoundEvent_Phonon>(puHeader).Process(xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xSample(KELTO_CHUNK_ID('S', 'D', 'S', 'M'), &ReadSampleChunk);
const Kelto_Chunk_ReaderRegistrar g_xEvent(KELTO_CHUNK_ID('S', 'D', 'E', 'V'), &ReadEventChunk);
const Kelto_Chunk_ReaderRegistrar g_xMapping(KELTO_CHUNK_ID('S', 'D', 'M', 'A'), &ReadMappingChunk);
const Kelto_Chunk_ReaderRegistrar g_xGlobal(KELTO_CHUNK_ID('S', 'D', 'G', 'S'), &ReadGlobalSettingsChunk);
const Kelto_Chunk_ReaderRegistrar g_xPhonon(KELTO_CHUNK_ID('S', 'D', 'P', 'H'), &ReadPhononChunk);

// Both factors are 64-bit so that a large count cannot wrap: 0x20000000 entries of 8 bytes come to
// 0x100000000, which in 32 bits would be 0 and seem to fit. Callers test this before they reserve,
// loop or skip by a count.
bool Fits(u64 uCount, u64 uBytesEach, const Kelto_Chunk_Stream& xStream)
{
    return uCount * uBytesEach <= xStream.GetBytesLeft();
}

// Events before version 20 keep bits 0-4 where they are and store bits 5-9 one place up,
// with the old pan flag (bit 5) and rear-fill flag (bit 9) among them.
u32 ConvertOldEventFlags(u32 uStored, u32 uCurrent)
{
    u32 uFlags = uStored & 0x1Fu;
    // Each pair is the stored bit and its present place. A stored 0xC43 keeps bits 0 and 1, moves
    // 6 to 5, 10 to 8 and 11 to 9, and gives 0x323. Stored bits 5 and 9 are not in the table, so
    // they drop out here and the caller reads them from the stored word itself.
    const u32 auMoves[5][2] = {{6, 5}, {7, 6}, {8, 7}, {10, 8}, {11, 9}};
    for (const u32* puMove : auMoves)
        if (uStored & (1u << puMove[0]))
            uFlags |= 1u << puMove[1];
    // Only the low ten bits are replaced; whatever the event already had from bit 10 upwards
    // stays.
    return (uCurrent & ~0x3FFu) | uFlags;
}

// Splits the single old mode into the present separate settings. Modes 0, 1 and 4 use speaker
// mapping 0 and take the positional mode from the old pan flag, with flag 0x400 set for 0 and 4
// and cleared for 1. Modes 2 and 3 use mapping 1 and take the rear-fill mode from its old flag,
// leaving 0x400 and the positional mode alone. Any other value changes nothing.
void ApplyOldSpeakerMode(Kelto_SoundEvent& rxEvent, s32 iMode, bool bOldPan, bool bOldRearFill)
{
    switch (iMode)
    {
    case 0:
    case 4:
        rxEvent.m_iSpeakerMapping = 0;
        rxEvent.m_uFlags |= 0x400u;
        rxEvent.m_iPositionalMode = bOldPan ? 1 : 0;
        break;
    case 1:
        rxEvent.m_iSpeakerMapping = 0;
        rxEvent.m_uFlags &= ~0x400u;
        rxEvent.m_iPositionalMode = bOldPan ? 1 : 0;
        break;
    case 2:
    case 3:
        rxEvent.m_iSpeakerMapping = 1;
        rxEvent.m_iRearFillMode = bOldRearFill ? 1 : 0;
        break;
    default:
        break;
    }
}

// The playables of an event: n pairs of hash and kind. Only the ones found take a slot.
void ReadPlayables(Kelto_Chunk_Stream& rxStream, u32 uCount, Kelto_SoundEvent& rxEvent,
                   Kelto_Chunk_AudioSystem* pxSystem)
{
    rxEvent.m_apxPlayables.clear();
    // The caller has already checked that uCount pairs of 8 bytes fit in the stream, which also
    // bounds this reservation.
    rxEvent.m_apxPlayables.reserve(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uHash = 0;
        s32 iKind = 0;
        // The pair is read before any decision to drop it, so the stream always ends up just past
        // the list. Three pairs with one unknown hash consume 24 bytes and leave two playables, so
        // an index into the list need not match the position in the file.
        rxStream >> uHash >> iKind;
        // Without a sound event store nothing can be found: none is kept.
        if (!pxSystem)
            continue;
        Kelto_SoundPlayable* pxPlayable = nullptr;
        if (iKind == KELTO_SOUND_PLAYABLE_SAMPLE)
            pxPlayable = pxSystem->FindSample(uHash);
        else
        {
            KELTO_ASSERT(iKind == KELTO_SOUND_PLAYABLE_EVENT, "xID.m_eType == KELTO_SOUND_PLAYABLE_EVENT");
            pxPlayable = pxSystem->FindEvent(uHash);
        }
        if (!pxPlayable)
        {
            KELTO_ASSERTF(false, "Failed to find %s 0x%x for event %s",
                          iKind == KELTO_SOUND_PLAYABLE_SAMPLE ? "sample" : "event", uHash,
                          rxEvent.m_xName.GetString() ? rxEvent.m_xName.GetString() : "");
            continue;
        }
        rxEvent.m_apxPlayables.push_back(pxPlayable);
    }
}

void SetPlaybackType(Kelto_SoundEvent& rxEvent, s32 iType, Kelto_Chunk_AudioSystem* pxSystem)
{
    // Through type 2 so that the prime search and the variable parameters are made afresh.
    if (pxSystem)
    {
        pxSystem->SetPlaybackType(rxEvent, 2);
        pxSystem->SetPlaybackType(rxEvent, iType);
    }
    else
    {
        // Without a system the event switches its own type, in the same two steps.
        rxEvent.SetPlaybackType(KELTO_PT_CYCLE);
        rxEvent.SetPlaybackType(static_cast<u32>(iType));
    }
}

// False when the curve could not be read.
bool ReadRolloffCurve(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_SoundEvent& rxEvent)
{
    if (uVersion >= 21)
    {
        // An unknown graph version is reported and the curve left as read so far.
        rxEvent.m_pxDistanceCurve.reset(new Kelto_Audio_Graph);
        rxEvent.m_pxDistanceCurve->ReadFromChunkStream(rxStream);
        return true;
    }
    // Before version 21 the stream holds a plain float graph, which is converted with the event's
    // outer distance. That distance must therefore have been read already.
    Kelto_Graph<float> xCurve(2, 0.0f, 0.0f, 0.0f, 1.0f);
    if (!xCurve.ReadFromChunkStream(rxStream))
    {
        // Drops the curve pointer, so that the event does not go on with a curve from before this
        // failed read.
        rxEvent.m_pxDistanceCurve.reset();
        return false;
    }
    rxEvent.m_pxDistanceCurve.reset(new Kelto_Audio_Graph(&xCurve, rxEvent.m_fOuterDistance));
    return true;
}
} // namespace

// Reads one sample. The name comes first because it decides which object the remaining fields go
// into. Fields added by later versions are read only where the version has them; otherwise the
// sample keeps the values it was created with.
bool Kelto_Chunk_SoundEvent_Sample::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for sound sample", (int)uVersion);
        return false;
    }
    char acName[SOUND_NAME_BUFFER] = {};
    rxStream.ReadString(acName, sizeof(acName));
    // With no sound event store installed the sample is read into a scratch one and dropped.
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_SOUND_EVENTS);
    Kelto_SoundEvent_Sample xScratch;
    Kelto_SoundEvent_Sample* pxSample = &xScratch;
    if (pxSystem)
    {
        bool bExisted = false;
        pxSample = pxSystem->CreateSample(acName, &bExisted);
        if (!pxSample)
        {
            KELTO_ASSERT(false, "pxSample");
            return false;
        }
        // A name that is already known keeps its first definition: the method returns false at
        // once, with the rest of the body unread and the existing sample unchanged.
        if (bExisted)
            return false;
    }
    else
    {
        xScratch.m_xName = acName;
        xScratch.m_uHashID = Kelto_GetHashID(acName);
    }
    u32 uSoundID = 0;
    float fFirstVolume = 0.0f;
    rxStream >> uSoundID;
    char acUnused[256];
    rxStream.ReadString(acUnused, sizeof(acUnused));
    // The first float is an older volume that the third replaces.
    rxStream >> fFirstVolume >> pxSample->m_fPitchFactor >> pxSample->m_fVolumeFactor >> pxSample->m_bLooping;
    rxStream.ReadStringObject(&pxSample->m_xLabel1);
    rxStream.ReadStringObject(&pxSample->m_xLabel3);
    // An ID of 0 means that none was stored, so the buffer hash the sample already has is kept.
    if (uSoundID != 0)
        pxSample->m_uBufferHash = uSoundID;
    if (uVersion >= 1)
    {
        s32 iSkipped = 0;
        rxStream >> iSkipped;
        // The sign is tested first, because -1 cast to u32 would become 4294967295. Once the count
        // fits, 8 times it is no more than the bytes left, so the skip below cannot wrap.
        if (iSkipped < 0 || !Fits((u32)iSkipped, 8, rxStream))
        {
            KELTO_ASSERTF(false, "Sound sample %s: %d records do not fit the %u bytes left", acName, iSkipped,
                          rxStream.GetBytesLeft());
            return false;
        }
        rxStream.SkipBytes(8 * (u32)iSkipped);
    }
    if (uVersion >= 2)
        rxStream.ReadStringObject(&pxSample->m_xLabel2);
    // Only versions 3 and 4 carry this flag. It has to be consumed although nothing uses it,
    // because in version 4 the play length follows directly.
    if (uVersion == 3 || uVersion == 4)
    {
        bool bUnused = false;
        rxStream >> bUnused;
    }
    if (uVersion >= 4)
        rxStream >> pxSample->m_fPlayLength;
    if (uVersion >= 6)
        rxStream >> pxSample->m_bStreamed;
    return true;
}

// Reads one event, versions OLDEST_VERSION to NEWEST_VERSION. It returns false for a version
// outside that range, for an event that already exists, for a playable list too long for the
// stream and for an old distance curve that cannot be read. A missing playable or mixer is
// reported, but reading goes on.
bool Kelto_Chunk_SoundEvent_Event::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for sound event", (int)uVersion);
        return false;
    }
    if (uVersion < OLDEST_VERSION)
    {
        KELTO_ASSERTF(false, "Sound event chunk  version %d is too old (oldest supported is %d)", (int)uVersion,
                      (int)OLDEST_VERSION);
        return false;
    }
    char acName[SOUND_NAME_BUFFER] = {};
    rxStream.ReadString(acName, sizeof(acName));
    // Before version 15 the hash is computed from the name. From 15 on the stored hash replaces
    // it, and it is this value the event is created under.
    u32 uHash = Kelto_GetHashID(acName);
    if (uVersion >= 15)
        rxStream >> uHash;
    // With no sound event store installed the event is read into a scratch one and dropped.
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_SOUND_EVENTS);
    Kelto_SoundEvent xScratch;
    Kelto_SoundEvent* pxEvent = &xScratch;
    if (pxSystem)
    {
        bool bExisted = false;
        pxEvent = pxSystem->CreateEvent(acName, &bExisted, uHash);
        if (!pxEvent)
        {
            KELTO_ASSERT(false, "pxEvent");
            return false;
        }
        if (bExisted)
            return false;
    }
    else
    {
        xScratch.m_xName = acName;
        xScratch.m_uHashID = uHash;
    }
    Kelto_SoundEvent& rxEvent = *pxEvent;

    rxStream >> rxEvent.m_afVolumeRange[0] >> rxEvent.m_afVolumeRange[1] >> rxEvent.m_afPitchRange[0] >>
        rxEvent.m_afPitchRange[1] >> rxEvent.m_afDelayRange[0] >> rxEvent.m_afDelayRange[1];
    rxStream >> rxEvent.m_xPan.x >> rxEvent.m_xPan.y;
    if (uVersion < 19)
    {
        float fUnused = 0.0f;
        rxStream >> fUnused;
    }
    s32 iPlaybackType = 0;
    u32 uStoredFlags = 0;
    rxStream >> iPlaybackType >> uStoredFlags >> rxEvent.m_bLooping;
    bool bOldPan = false;
    bool bOldRearFill = false;
    // From version 20 the flag word already has the present layout, and the speaker settings come
    // near the end of the body. Older files have an extra speaker mode here, which must be read
    // before the distances.
    if (uVersion >= 20)
        rxEvent.m_uFlags = uStoredFlags;
    else
    {
        rxEvent.m_uFlags = ConvertOldEventFlags(uStoredFlags, rxEvent.m_uFlags);
        bOldPan = (uStoredFlags & 0x20u) != 0;
        bOldRearFill = (uStoredFlags & 0x200u) != 0;
        s32 iOldSpeakerMode = 0;
        rxStream >> iOldSpeakerMode;
        ApplyOldSpeakerMode(rxEvent, iOldSpeakerMode, bOldPan, bOldRearFill);
    }
    rxStream >> rxEvent.m_fInnerDistance >> rxEvent.m_fOuterDistance;
    // For old events with speaker mapping 1 the inner distance is raised to at least half a unit
    // below the outer one. With 2 and 10 stored it becomes 9.5, while a stored 9.8 stays. This
    // needs the mapping that ApplyOldSpeakerMode chose above.
    if (uVersion < 20 && rxEvent.m_iSpeakerMapping == 1)
        rxEvent.m_fInnerDistance = std::max(rxEvent.m_fInnerDistance, rxEvent.m_fOuterDistance - 0.5f);

    u32 uPlayables = 0;
    rxStream >> uPlayables;
    if (!Fits(uPlayables, 8, rxStream))
    {
        KELTO_ASSERTF(false, "Sound event %s: %u playables do not fit the %u bytes left", acName, uPlayables,
                      rxStream.GetBytesLeft());
        return false;
    }
    ReadPlayables(rxStream, uPlayables, rxEvent, pxSystem);
    SetPlaybackType(rxEvent, iPlaybackType, pxSystem);
    // Type 5 stores six more floats. They go into the event's parameter block, which is why the
    // type is set first; if there is no block, xRead takes them so that the channel name is still
    // read from the right place.
    if (iPlaybackType == 5)
    {
        Kelto_SoundEvent_VariableParams xRead;
        Kelto_SoundEvent_VariableParams& rxParams = rxEvent.m_pxVariableParams ? *rxEvent.m_pxVariableParams : xRead;
        rxStream >> rxParams.m_fHoldTimeMin >> rxParams.m_fHoldTimeMax >> rxParams.m_fVolumeRampMin >>
            rxParams.m_fVolumeRampMax >> rxParams.m_fPitchRampMin >> rxParams.m_fPitchRampMax;
    }

    char acChannel[SOUND_NAME_BUFFER] = {};
    rxStream.ReadString(acChannel, sizeof(acChannel));
    rxEvent.m_xMixingChannelName = acChannel;
    // Cleared before the lookup, so an event without a system, or one naming "Master", ends up
    // with a null channel. An unknown mixer is reported and also leaves null, which means the
    // master volume.
    rxEvent.m_pxMixingChannel = nullptr;
    // "Master" needs no lookup: a null channel answers the master volume.
    if (pxSystem && Kelto_GetHashID(acChannel) != Kelto_GetHashID("Master"))
    {
        rxEvent.m_pxMixingChannel = pxSystem->FindMixer(Kelto_GetHashID(acChannel));
        if (!rxEvent.m_pxMixingChannel)
            KELTO_ASSERTF(false, "Failed to get mixer %s for event %s", acChannel, acName);
    }

    bool bUnused = false;
    u32 uUnused = 0;
    rxStream.ReadStringObject(&rxEvent.m_xLabel1);
    rxStream.ReadStringObject(&rxEvent.m_xLabel3);
    rxStream >> rxEvent.m_bSpareFlag >> bUnused;
    rxStream.ReadStringObject(&rxEvent.m_xLabel2);
    rxStream >> rxEvent.m_fOuterRadius >> rxEvent.m_uMaxInstances;
    if (uVersion < 19)
        rxStream >> uUnused;
    rxStream >> rxEvent.m_uInstanceGroup;
    rxStream.ReadStringObject(&rxEvent.m_xLabel4);
    rxStream >> rxEvent.m_ucProbability >> rxEvent.m_afDurationRange[0] >> rxEvent.m_afDurationRange[1];
    if (uVersion >= 9)
        rxStream >> rxEvent.m_uReportValue;
    if (uVersion >= 10)
        rxStream >> rxEvent.m_uVoicePriority;
    // Files before version 11 get this flag in every case. It must be added after the flag word
    // was assigned above, or it would be overwritten.
    if (uVersion < 11)
        rxEvent.m_uFlags |= KELTO_SOUNDEVENT_SWITCH_MASTER_DSP;
    if (uVersion >= 12)
        rxStream >> rxEvent.m_fFadeInTime >> rxEvent.m_fFadeOutTime;
    if (uVersion >= 13)
        rxStream >> rxEvent.m_uLimitBehaviour;
    if (uVersion >= 14)
        Kelto_ModificationInfo::SkipDataInChunkStream(rxStream);
    if (uVersion >= 16)
        rxStream >> rxEvent.m_uStartEvent >> rxEvent.m_uStopEvent;
    if (uVersion >= 17)
    {
        // The fade is stored only when the preset is not 0, so -1 remains as the sign that none
        // was given.
        rxEvent.m_fMixerPresetFade = -1.0f;
        rxStream >> rxEvent.m_uMixerPreset;
        if (rxEvent.m_uMixerPreset != 0)
            rxStream >> rxEvent.m_fMixerPresetFade;
    }
    // A curve is in the stream only when this flag is set, and the test uses the flags after
    // conversion. If an old curve fails to read, the position of the fields behind it is unknown,
    // so the event stops here.
    if (uVersion >= 18 && (rxEvent.m_uFlags & KELTO_SOUNDEVENT_FLAG_DISTANCE_CURVE))
        if (!ReadRolloffCurve(rxStream, uVersion, rxEvent))
            return false;
    if (uVersion >= 20)
        rxStream >> rxEvent.m_iSpeakerMapping >> rxEvent.m_iPositionalMode >> rxEvent.m_iRearFillMode;
    if (uVersion >= 22)
        rxStream >> rxEvent.m_fMinRetriggerInterval;
    return true;
}

// The name is read only to get past it; the alias is registered under the stored key. The target
// is passed on as a hash, with no lookup here.
bool Kelto_Chunk_SoundEvent_Mapping::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion > 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for sound event mapping", (int)m_xHeader.m_uVersion);
        return false;
    }
    char acName[SOUND_NAME_BUFFER];
    u32 uAliasKey = 0;
    u32 uTargetHash = 0;
    rxStream.ReadString(acName, sizeof(acName));
    rxStream >> uAliasKey >> uTargetHash;
    if (Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_SOUND_EVENTS))
        pxSystem->AddMapping(uAliasKey, uTargetHash);
    return true;
}

bool Kelto_Chunk_SoundEvent_GlobalSettings::Process(Kelto_Chunk_Stream& rxStream) const
{
    if (m_xHeader.m_uVersion > 0)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for global sound settings", (int)m_xHeader.m_uVersion);
        return false;
    }
    u32 uLimit = 0;
    rxStream >> uLimit;
    if (Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_SOUND_EVENTS))
        pxSystem->SetGlobalInstanceLimit(uLimit);
    return true;
}

namespace
{
// The fewest bytes one phonon (its GUID and record) takes in any version.
const u32 PHONON_MINIMUM_BYTES = 96;

// Reads one phonon record, without its GUID. Before version 4 the flags were single values
// scattered between the other fields, so each is read at its own place and collected into
// m_uFlags; from version 4 a single word near the start holds them. It returns false only when the
// clip volume cannot be read.
bool ReadPhononRecord(Kelto_Chunk_Stream& rxStream, u32 uVersion, bool bToolsData, Kelto_Phonon& rxPhonon,
                      Kelto_Chunk_AudioSystem* pxSystem)
{
    rxStream >> rxPhonon.m_uEventHash;
    // A hash of 0 means no event. Any other is looked up now, so the event has to be loaded before
    // the phonon; the hash itself is kept either way.
    if (rxPhonon.m_uEventHash != 0 && pxSystem)
        rxPhonon.m_pxEvent = pxSystem->FindEvent(rxPhonon.m_uEventHash);
    rxPhonon.m_uFlags = 0;
    if (uVersion >= 4)
        rxStream >> rxPhonon.m_uFlags;
    rxStream >> rxPhonon.m_xPosition;
    bool bFlag = false;
    if (uVersion < 4)
    {
        rxStream >> bFlag;
        if (bFlag)
            rxPhonon.m_uFlags |= Kelto_Phonon::FLAG_ORIENTED_BOX;
    }
    rxStream >> rxPhonon.m_xOrientation >> rxPhonon.m_fMinimumDistance >> rxPhonon.m_fMaximumDistance;
    rxStream >> rxPhonon.m_xBoxCentre >> rxPhonon.m_xBoxHalfExtents;
    if (uVersion < 4)
    {
        // The array order is the order of the flags in the stream, so rearranging it would give
        // the stored values the wrong meaning.
        const u32 auOldFlags[5] = {Kelto_Phonon::FLAG_BOX, Kelto_Phonon::FLAG_INITIALLY_ON, Kelto_Phonon::FLAG_20,
                                   Kelto_Phonon::FLAG_CLIPPED, Kelto_Phonon::FLAG_CLIP_MODE};
        for (u32 uFlag : auOldFlags)
        {
            rxStream >> bFlag;
            if (bFlag)
                rxPhonon.m_uFlags |= uFlag;
        }
    }
    Kelto_Bounding_Box xOldClipBox;
    // Version 0 stores a clip box without an orientation, so identity stands in for it. Version 1
    // stores both, and from version 2 a complete clip volume takes their place.
    Kelto_Quat xOldClipOrientation = Kelto_Maths::IdentityQuat;
    if (uVersion < 2)
    {
        rxStream >> xOldClipBox;
        if (uVersion == 1)
            rxStream >> xOldClipOrientation;
    }
    else if (!rxPhonon.m_xClipVolume.Read(rxStream))
        return false;
    if (uVersion < 4)
    {
        rxStream >> bFlag;
        if (bFlag)
            rxPhonon.m_uFlags |= Kelto_Phonon::FLAG_100;
    }
    rxStream >> rxPhonon.m_fValue;
    if (uVersion < 4)
    {
        rxStream >> bFlag;
        if (bFlag)
            rxPhonon.m_uFlags |= Kelto_Phonon::FLAG_200;
    }
    rxStream >> rxPhonon.m_xBoundingBox;
    rxPhonon.m_fSecondaryRadius = 0.0f;
    if (uVersion >= 4)
        rxStream >> rxPhonon.m_fSecondaryRadius;
    // Tools data lies in the middle of the record, so it must be skipped exactly: 8 bytes and a
    // string, and 4 more bytes from version 3. Otherwise the fields after it would be read from
    // the wrong place.
    if (bToolsData)
    {
        rxStream.SkipBytes(8);
        rxStream.SkipStringObject();
        if (uVersion >= 3)
            rxStream.SkipBytes(4);
    }
    if (uVersion >= 5)
        Kelto_ModificationInfo::SkipDataInChunkStream(rxStream);
    if (uVersion >= 6)
        rxStream >> rxPhonon.m_fClipValue;
    rxPhonon.m_fValueB = 0.0f;
    if (uVersion >= 7)
        rxStream >> rxPhonon.m_fValueB;

    // The old clip box and its orientation become one turned box of the clip volume.
    if (uVersion < 2 && (rxPhonon.m_uFlags & Kelto_Phonon::FLAG_CLIPPED))
        rxPhonon.m_xClipVolume.AddVolume(new Kelto_Volume_Cuboid(xOldClipBox, xOldClipOrientation));
    // For a box this is the distance from its centre to a corner: half extents of 3, 4 and 12 give
    // 13. Otherwise the maximum distance serves. It is worked out here because the flags are
    // complete only now.
    rxPhonon.m_fActivationRange = (rxPhonon.m_uFlags & Kelto_Phonon::FLAG_BOX) ? rxPhonon.m_xBoxHalfExtents.Magnitude()
                                                                                : rxPhonon.m_fMaximumDistance;
    rxPhonon.m_bInitiallyOn = (rxPhonon.m_uFlags & Kelto_Phonon::FLAG_INITIALLY_ON) != 0;
    rxPhonon.m_bLoaded = true;
    return true;
}
} // namespace

bool Kelto_Chunk_SoundEvent_Phonon::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for sound event phonon", (int)uVersion);
        return false;
    }
    s32 iCount = 0;
    rxStream >> iCount;
    // A negative count is refused before the cast to u32 could turn it into a huge one.
    if (iCount < 0 || !Fits((u32)iCount, PHONON_MINIMUM_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Phonon chunk: %d phonons do not fit the %u bytes left", iCount, rxStream.GetBytesLeft());
        return false;
    }
    const bool bToolsData = (m_xHeader.m_uFlags & FLAG_TOOLS_DATA) != 0;
    Kelto_Chunk_AudioSystem* pxSystem = Kelto_Chunk_AudioSystem::GetInstance(Kelto_Chunk_AudioSystem::PART_PHONONS);
    for (s32 i = 0; i < iCount; ++i)
    {
        u32 uGuid = 0;
        rxStream >> uGuid;
        // A GUID already in use (or no phonon system) reads the record into a temporary phonon.
        Kelto_Phonon* pxPhonon = pxSystem ? pxSystem->CreatePhonon(uGuid) : nullptr;
        if (pxPhonon)
        {
            if (!ReadPhononRecord(rxStream, uVersion, bToolsData, *pxPhonon, pxSystem))
                return false;
            // Called only once the record is complete. If a record fails, the phonons before it
            // are already finished and stay so, while the failed one never gets this call.
            pxSystem->FinishPhonon(*pxPhonon);
            continue;
        }
        // The record has no stored length, so even an unwanted phonon must be read in full to find
        // the next GUID. A fresh temporary for each one keeps values from carrying over.
        Kelto_Phonon xTemporary;
        if (!ReadPhononRecord(rxStream, uVersion, bToolsData, xTemporary, pxSystem))
            return false;
    }
    return true;
}
