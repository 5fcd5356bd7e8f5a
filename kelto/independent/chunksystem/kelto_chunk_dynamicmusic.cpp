/*
 * Reads dynamic music chunks into track and trigger records, and moves the in-game music state to
 * and from save blocks. Both music chunks end in ReadBody, which takes optional layer names,
 * tracks, triggers and optional presets in that order; a trigger's kind then selects the reader of
 * its body. Record versions decide which fields are present, so dropped values must still be
 * consumed in stored order. The readers share one system pointer: records are created in that
 * system, or read into scratch objects while it is null.
 */
#include "kelto/independent/chunksystem/kelto_chunk_dynamicmusic.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"

namespace
{
const u32 KELTO_CHUNK_DYNAMICMUSIC_VERSION = Kelto_Chunk_DynamicMusic::NEWEST_VERSION;
const u32 KELTO_CHUNK_DYNAMICMUSIC_COMMON_VERSION = Kelto_Chunk_DynamicMusic_Common::NEWEST_VERSION;

// The fewest bytes of each record: an empty string takes one 4-byte group.
const u32 STRING_MINIMUM_BYTES = 4;
// This comes to 32 bytes: version, empty name, layer count, three floats, one four-byte field and
// the beats per bar. Layer names are left out because the stored layer count may be 0.
const u32 TRACK_MINIMUM_BYTES = 4 + STRING_MINIMUM_BYTES + 4 + 12 + 4 + 4;
// These are the trigger's version, kind and hash, then the version number that starts each kind's
// body: 16 bytes.
const u32 TRIGGER_MINIMUM_BYTES = 4 + 4 + 4 + 4;
const u32 GRAPH_MINIMUM_BYTES = 8;
const u32 POINT_PAIR_BYTES = 8;
const u32 PRESET_MINIMUM_BYTES = 4 + 4;

Kelto_Chunk_DynamicMusicSystem* s_pxMusicSystem = nullptr;

template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}
bool ReadCommonChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_DynamicMusic_Common>(puHeader).Process(xStream);
}
bool ReadMusicChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_DynamicMusic>(puHeader).Process(xStream);
}
bool ReadInGameChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_DynamicMusic_Ingame_State>(puHeader).Process(xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xCommon(KELTO_CHUNK_ID('D', 'Y', 'M', 'C'), &ReadCommonChunk);
const Kelto_Chunk_ReaderRegistrar g_xMusic(KELTO_CHUNK_ID('D', 'Y', 'M', 'U'), &ReadMusicChunk);

// A save chunk needs both a reader and a writer, and they are set on the load-and-save system
// rather than through a chunk registrar. The constructor does both during static initialisation.
struct InGameRegistrar
{
    InGameRegistrar()
    {
        Kelto_LoadAndSave::SetSaveChunkReader(KELTO_CHUNK_ID('D', 'Y', 'M', 'G'), &ReadInGameChunk);
        Kelto_LoadAndSave::SetSaveChunkWriter(KELTO_CHUNK_ID('D', 'Y', 'M', 'G'),
                                              &Kelto_Chunk_DynamicMusic_Ingame_State::WriteToSaveBlock);
    }
};
const InGameRegistrar g_xInGame;

// Tells whether iCount records of at least uBytesEach bytes can still be in the stream. Negative
// counts go first, since the cast would turn -1 into a huge number. Five tracks of 32 bytes need
// 160 bytes left. Passing only bounds the loop: records longer than their minimum can still run
// out of data.
bool Fits(s64 iCount, u64 uBytesEach, const Kelto_Chunk_Stream& xStream)
{
    return iCount >= 0 && static_cast<u64>(iCount) * uBytesEach <= xStream.GetBytesLeft();
}

// Finds the curve's height at x = 0 by linear interpolation, relying on points in ascending x. An
// empty curve gives 0, a curve wholly right of zero its first y, and one wholly left of zero its
// last y.
float ValueAtZero(const Kelto_Audio_Graph& xGraph)
{
    const u32 uCount = xGraph.GetNumPoints();
    if (uCount == 0)
        return 0.0f;
    if (xGraph.GetPoint(0)->x >= 0.0f)
        return xGraph.GetPoint(0)->y;
    for (u32 u = 1; u < uCount; ++u)
    {
        const Kelto_Audio_Graph_Point& xHigh = *xGraph.GetPoint(u);
        if (xHigh.x >= 0.0f)
        {
            const Kelto_Audio_Graph_Point& xLow = *xGraph.GetPoint(u - 1);
            // With points (-2, 1) and (2, 3) the span is 4, fT is 2 / 4 = 0.5 and the result is 1
            // + 2 * 0.5 = 2.
            const float fSpan = xHigh.x - xLow.x;
            const float fT = fSpan > 0.0f ? -xLow.x / fSpan : 0.0f;
            return xLow.y + (xHigh.y - xLow.y) * fT;
        }
    }
    return xGraph.GetPoint(uCount - 1)->y;
}

void SetPoints(Kelto_Audio_Graph& rxGraph, std::initializer_list<std::pair<float, float>> axPoints)
{
    rxGraph.RemoveAllPoints();
    for (const std::pair<float, float>& xPoint : axPoints)
        rxGraph.AddPoint(xPoint.first, xPoint.second);
}

// Older curves were stored as bare points: float x, float y.
bool ReadPointPairs(Kelto_Chunk_Stream& rxStream, s32 iCount, Kelto_Audio_Graph& rxGraph)
{
    // Clearing comes before the count check, so a refused count leaves an empty curve instead of
    // the previous one.
    rxGraph.RemoveAllPoints();
    if (!Fits(iCount, POINT_PAIR_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Dynamic music curve: %d points do not fit the %u bytes left", (int)iCount,
                      rxStream.GetBytesLeft());
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        float fX = 0.0f;
        float fY = 0.0f;
        rxStream >> fX >> fY;
        rxGraph.AddPoint(fX, fY);
    }
    return true;
}

// Reads a layer transition body, whose curve format changes at version 4: two graph records from
// then on, three rows of four floats before. The flags added by versions 2 and 3 lie behind the
// curves, so the curves must be consumed first in either format.
bool ReadLayerTransition(Kelto_Chunk_Stream& rxStream, Kelto_Dynamic_Music_LayerTransitionData& rx)
{
    s32 iVersion = 0;
    rxStream >> iVersion;
    // There is no refusal here: a newer record goes on through the tests below and is read with
    // the version 4 layout.
    KELTO_ASSERT(iVersion <= Kelto_Dynamic_Music_LayerTransitionData::NEWEST_VERSION,
                 "Unknown dynamic music layer transition trigger chunk version");
    rxStream >> rx.m_uNextTrack >> rx.m_fOutroTime >> rx.m_fSecondTimeMark >> rx.m_fIntroStartTime >>
        rx.m_fArrivalTime;
    rx.m_xFadeOut.RemoveAllPoints();
    rx.m_xFadeIn.RemoveAllPoints();
    if (iVersion >= 4)
    {
        if (!rx.m_xFadeOut.ReadFromChunkStream(rxStream) || !rx.m_xFadeIn.ReadFromChunkStream(rxStream))
            return false;
        const float fOut = ValueAtZero(rx.m_xFadeOut);
        const float fIn = ValueAtZero(rx.m_xFadeIn);
        // One curve starting outside -1 to 10 replaces both, so the pair stays matched. The
        // default fade-out falls from 1 to 0 at x = 5; the default fade-in stays at 0 until x = 1
        // and reaches 1 at x = 5. Both then run flat to 60.
        if (fOut < -1.0f || fOut > 10.0f || fIn < -1.0f || fIn > 10.0f)
        {
            SetPoints(rx.m_xFadeOut, {{0.0f, 1.0f}, {5.0f, 0.0f}, {60.0f, 0.0f}});
            SetPoints(rx.m_xFadeIn, {{0.0f, 0.0f}, {1.0f, 0.0f}, {5.0f, 1.0f}, {60.0f, 1.0f}});
        }
    }
    else
    {
        // Three rows of 16 bytes need 48 bytes, checked before the first is read.
        if (!Fits(3, 2 * POINT_PAIR_BYTES, rxStream))
            return false;
        for (s32 i = 0; i < 3; ++i)
        {
            float afValues[4] = {};
            rxStream >> afValues[0] >> afValues[1] >> afValues[2] >> afValues[3];
            // Points at one x would make the curve a step; a small offset keeps them ordered.
            const float fOffset = static_cast<float>(i) * 0.0001f;
            // Each row holds the fade-out's x and y, then the fade-in's. Three rows with x = 2
            // become 2, 2.0001 and 2.0002.
            rx.m_xFadeOut.AddPoint(afValues[0] + fOffset, afValues[1]);
            rx.m_xFadeIn.AddPoint(afValues[2] + fOffset, afValues[3]);
        }
        // The curves are kept in ascending x: a point added at 0 or at 60 lands at its end.
        if (rx.m_xFadeOut.GetMinX() > 0.01f)
            rx.m_xFadeOut.AddPoint(0.0f, 1.0f);
        // Ends are added only where the stored points stop short: a fade-out from 0 to 5 gains
        // just (60, 0), one from 2 to 5 gains (0, 1) as well.
        if (rx.m_xFadeOut.GetMaxX() < 59.99f)
            rx.m_xFadeOut.AddPoint(60.0f, 0.0f);
        if (rx.m_xFadeIn.GetMinX() > 0.01f)
            rx.m_xFadeIn.AddPoint(0.0f, 0.0f);
        if (rx.m_xFadeIn.GetMaxX() < 59.99f)
            rx.m_xFadeIn.AddPoint(60.0f, 1.0f);
    }
    // Fields an older record lacks are left alone and keep the defaults of the newly created
    // struct: intro played, no layer silent, looping on.
    if (iVersion >= 2)
    {
        rxStream >> rx.m_bPlayIntro;
        for (bool& rbSilent : rx.m_abSilentLayers)
            rxStream >> rbSilent;
    }
    if (iVersion >= 3)
        rxStream >> rx.m_bLoop;
    return true;
}

// Reads a play body. The layer count comes from the record, so it may differ from the size of the
// table it fills.
bool ReadPlay(Kelto_Chunk_Stream& rxStream, Kelto_Dynamic_Music_PlayData& rx)
{
    s32 iVersion = 0;
    rxStream >> iVersion;
    KELTO_ASSERT(iVersion <= Kelto_Dynamic_Music_PlayData::NEWEST_VERSION,
                 "Unknown dynamic music trigger chunk version, get new code");
    s32 iLayers = 0;
    rxStream >> rx.m_uTrack >> iLayers;
    if (!Fits(iLayers, 1, rxStream))
    {
        KELTO_ASSERTF(false, "Dynamic music play trigger: %d layers do not fit the %u bytes left", (int)iLayers,
                      rxStream.GetBytesLeft());
        return false;
    }
    for (s32 i = 0; i < iLayers; ++i)
    {
        bool bSilent = false;
        // The flag is consumed even when its layer has no entry, because the intro and loop flags
        // follow directly. Of five stored flags, three are kept and two dropped.
        rxStream >> bSilent;
        if (i < static_cast<s32>(KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS))
            rx.m_abSilentLayers[i] = bSilent;
    }
    if (iVersion >= 2)
        rxStream >> rx.m_bPlayIntro;
    if (iVersion >= 3)
        rxStream >> rx.m_bLoop;
    return true;
}

// Reads a stop body. Records below version 2 hold nothing after their version number, so the
// struct's defaults stand with an empty fade.
bool ReadStop(Kelto_Chunk_Stream& rxStream, Kelto_Dynamic_Music_StopData& rx)
{
    s32 iVersion = 0;
    rxStream >> iVersion;
    KELTO_ASSERT(iVersion <= Kelto_Dynamic_Music_StopData::NEWEST_VERSION, "Unknown dynamic music trigger chunk version");
    rx.m_xFade.RemoveAllPoints();
    if (iVersion < 2)
        return true;
    if (iVersion == 2)
        rxStream.SkipBytes(1);
    rxStream >> rx.m_bJumpAtStart >> rx.m_bWaitForBar >> rx.m_fOutroTime;
    // Version 3 has no point count in the data; its fade is four bare points, 32 bytes, which
    // ReadPointPairs checks for.
    if (iVersion == 3)
        return ReadPointPairs(rxStream, 4, rx.m_xFade);
    return rx.m_xFade.ReadFromChunkStream(rxStream);
}

// Reads a join or release body: one mode per layer, each followed by a curve unless the mode is 0.
bool ReadJoinRelease(Kelto_Chunk_Stream& rxStream, Kelto_Dynamic_Music_JoinReleaseData& rx)
{
    s32 iVersion = 0;
    rxStream >> iVersion;
    KELTO_ASSERT(iVersion <= Kelto_Dynamic_Music_JoinReleaseData::NEWEST_VERSION,
                 "Unknown dynamic music trigger chunk version");
    s32 iNumLayers = 0;
    rxStream >> rx.m_bWaitForBar >> iNumLayers;
    KELTO_ASSERT(iNumLayers == KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS, "Unexpected number of layers");
    // Only the mode's 4 bytes can be counted on per layer, since a layer with mode 0 stores no
    // curve.
    if (!Fits(iNumLayers, 4, rxStream))
        return false;
    for (s32 i = 0; i < iNumLayers; ++i)
    {
        s32 iMode = 0;
        rxStream >> iMode;
        // Layers beyond the table are read into this throwaway curve, so the stream advances just
        // as it does for a kept layer.
        Kelto_Audio_Graph xDropped;
        const bool bKept = i < static_cast<s32>(KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS);
        Kelto_Audio_Graph& rxCurve = bKept ? rx.m_axCurves[i] : xDropped;
        if (bKept)
            rx.m_aiModes[i] = iMode;
        // Nothing follows mode 0; reading a curve here would take the next layer's mode as curve
        // data.
        if (iMode == 0)
            continue;
        if (iVersion >= 2)
        {
            if (!rxCurve.ReadFromChunkStream(rxStream))
                return false;
            continue;
        }
        // Older records put a point count before the pairs. The stored count drives the read, so a
        // count other than 4 is reported but still consumed in full if it fits.
        s32 iRes = 0;
        rxStream >> iRes;
        KELTO_ASSERT(iRes == 4, "Unexpected fade resolution");
        if (!ReadPointPairs(rxStream, iRes, rxCurve))
            return false;
    }
    return true;
}

// Automation presets carry a flow graph built of the audio system's node classes; only the
// installed music system can read them. Without it a preset cannot be sized, so the chunk stops
// at the first one.
bool ReadAutomationPresets(Kelto_Chunk_Stream& rxStream)
{
    // Old presets go before the count is read, so a chunk replaces the list rather than adding to
    // it, and a count of 0 empties it.
    if (s_pxMusicSystem)
        s_pxMusicSystem->ClearAutomationPresets();
    s32 iPresets = 0;
    rxStream >> iPresets;
    if (!Fits(iPresets, PRESET_MINIMUM_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Dynamic music: %d automation presets do not fit the %u bytes left", (int)iPresets,
                      rxStream.GetBytesLeft());
        return false;
    }
    // With no system installed a count of 0 still succeeds, because the loop that would refuse the
    // first preset does not run.
    for (s32 i = 0; i < iPresets; ++i)
    {
        u32 uKey = 0;
        rxStream >> uKey;
        if (!s_pxMusicSystem)
            return false;
        if (!s_pxMusicSystem->ReadAutomationPreset(uKey, rxStream))
            return false;
    }
    return true;
}

// Reads the body shared by both music chunks. The two flags come from the chunk's version, as
// nothing in the data marks whether names or presets are present. A failure in the names, tracks
// or triggers returns before RecordsRead is called, and records already created are not removed
// here.
bool ReadBody(Kelto_Chunk_Stream& rxStream, bool bLayerNames, bool bPresets)
{
    if (bLayerNames)
    {
        s32 iNames = 0;
        rxStream >> iNames;
        if (!Fits(iNames, STRING_MINIMUM_BYTES, rxStream))
        {
            KELTO_ASSERTF(false, "Dynamic music: %d layer names do not fit the %u bytes left", (int)iNames,
                          rxStream.GetBytesLeft());
            return false;
        }
        for (s32 i = 0; i < iNames; ++i)
        {
            Kelto_String xName;
            rxStream.ReadStringObject(&xName);
            // The table has one entry per layer; further names have no place and are dropped.
            if (s_pxMusicSystem && i < static_cast<s32>(KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS))
                s_pxMusicSystem->SetLayerName(static_cast<u32>(i), xName);
        }
    }

    s32 iTracks = 0;
    rxStream >> iTracks;
    if (!Fits(iTracks, TRACK_MINIMUM_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Dynamic music: %d tracks do not fit the %u bytes left", (int)iTracks,
                      rxStream.GetBytesLeft());
        return false;
    }
    for (s32 i = 0; i < iTracks; ++i)
    {
        Kelto_Dynamic_Music_TrackData xScratch;
        // A null from CreateTrack falls back to the scratch record too, so the track's bytes are
        // consumed whether or not it is kept.
        Kelto_Dynamic_Music_TrackData* pxTrack = s_pxMusicSystem ? s_pxMusicSystem->CreateTrack() : nullptr;
        if (!(pxTrack ? pxTrack : &xScratch)->ReadFromChunkStream(rxStream))
            return false;
    }

    s32 iTriggers = 0;
    rxStream >> iTriggers;
    if (!Fits(iTriggers, TRIGGER_MINIMUM_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Dynamic music: %d triggers do not fit the %u bytes left", (int)iTriggers,
                      rxStream.GetBytesLeft());
        return false;
    }
    for (s32 i = 0; i < iTriggers; ++i)
    {
        // The scratch trigger owns its kind data, which is freed with it at the end of each round.
        Kelto_Dynamic_Music_Trigger xScratch;
        Kelto_Dynamic_Music_Trigger* pxTrigger = s_pxMusicSystem ? s_pxMusicSystem->CreateTrigger() : nullptr;
        if (!(pxTrigger ? pxTrigger : &xScratch)->ReadFromChunkStream(rxStream))
            return false;
    }
    // The call must wait until both lists are complete, since it lets the new records replace
    // older ones. It comes before the presets, so a failure there does not prevent it.
    if (s_pxMusicSystem)
        s_pxMusicSystem->RecordsRead();

    return bPresets ? ReadAutomationPresets(rxStream) : true;
}
} // namespace

// Only the pointer is stored. Records read while none was installed are gone, so the system has to
// be installed before its music chunks load, and replaced or set to null before it is destroyed.
void Kelto_Chunk_DynamicMusicSystem::Install(Kelto_Chunk_DynamicMusicSystem* pxSystem)
{
    s_pxMusicSystem = pxSystem;
}

Kelto_Chunk_DynamicMusicSystem* Kelto_Chunk_DynamicMusicSystem::GetInstance()
{
    return s_pxMusicSystem;
}

// ---------------------------------------------------------------------------------------------

bool Kelto_Dynamic_Music_TrackData::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    // The reads below follow the stored byte order across all versions, so moving one would
    // misplace every field after it.
    Kelto_Chunk_VersionedReader<> xReader(rxStream);
    // A newer record is reported and read as the newest.
    xReader.ReadVersion(NEWEST_VERSION, 0xFFFFFFFFu);
    rxStream.ReadStringObject(&m_xName);
    s32 iNumLayers = 0;
    rxStream >> iNumLayers;
    KELTO_ASSERT(iNumLayers == KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS, "DMS num layers mismatch");
    if (!Fits(iNumLayers, STRING_MINIMUM_BYTES, rxStream))
    {
        KELTO_ASSERTF(false, "Dynamic music track: %d layers do not fit the %u bytes left", (int)iNumLayers,
                      rxStream.GetBytesLeft());
        return false;
    }
    // Of five stored names, three fill the table; the other two are given a null target and
    // dropped, which keeps the stream in step.
    for (s32 i = 0; i < iNumLayers; ++i)
        rxStream.ReadStringObject(i < static_cast<s32>(KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS) ? &m_axLayerFileNames[i]
                                                                                            : nullptr);
    rxStream >> m_fLoopStart >> m_fLoopEnd >> m_fBaseVolume;
    xReader.SkipIfVersionInRange(0, 9, 4);
    xReader.ReadFloatIfVersion(9, m_fTempo);
    rxStream >> m_iBeatsPerBar;
    xReader.SkipIfVersionInRange(2, 8, 1);
    bool bPresence = false;
    const bool bEarlyModes = xReader.ReadBoolIfVersionInRange(3, 6, bPresence);
    // From version 4 a modification record sits here; it is stepped over and nothing of it is
    // kept.
    if (xReader.GetVersion() >= 4)
        Kelto_ModificationInfo::SkipDataInChunkStream(rxStream);
    xReader.ReadFloatIfVersion(5, m_fStartTime);
    xReader.ReadFloatIfVersion(5, m_fEndTime);
    const bool bLateModes = xReader.ReadBoolIfVersionInRange(5, 6, bPresence);
    if (xReader.GetVersion() >= 6)
    {
        // Stored modes are limited to 0, 1 and 2; anything else, such as -1 or 3, becomes 0.
        for (s32& riMode : m_aiTransitionModes)
        {
            rxStream >> riMode;
            if (riMode < 0 || riMode > 2)
                riMode = 0;
        }
    }
    else
    {
        // Before version 6 there is no mode list. The first flag sets modes 0 and 1, the second
        // modes 2 and 3; true gives 0 and false gives 2.
        m_aiTransitionModes[0] = m_aiTransitionModes[1] = bEarlyModes ? 0 : 2;
        m_aiTransitionModes[2] = m_aiTransitionModes[3] = bLateModes ? 0 : 2;
    }
    xReader.ReadBoolIfVersionOrDefault(7, m_bFlag, true);
    xReader.ReadU32IfVersionOrDefault(10, m_uMixingChannelKey, KELTO_DYNAMIC_MUSIC_DEFAULT_MIXING_CHANNEL);
    if (xReader.GetVersion() >= 11)
    {
        // The volumes have no count of their own and reuse the one read with the layer names;
        // three layers need 12 bytes. Records below version 11 leave the volumes as they were, 1.0
        // in a new track.
        if (!Fits(iNumLayers, 4, rxStream))
            return false;
        for (s32 i = 0; i < iNumLayers; ++i)
        {
            float fVolume = 1.0f;
            rxStream >> fVolume;
            if (i < static_cast<s32>(KELTO_DYNAMIC_MUSIC_SYSTEM_NUM_LAYERS))
                m_afLayerVolumes[i] = fVolume;
        }
    }
    return true;
}

// ReadFromChunkStream picks the body reader by which pointer is set. All four are therefore
// cleared before one is made, or a reused trigger could be read as its former kind.
void Kelto_Dynamic_Music_Trigger::SetKind(s32 iKind)
{
    m_pxLayerTransition.reset();
    m_pxPlay.reset();
    m_pxStop.reset();
    m_pxJoinRelease.reset();
    m_iKind = iKind;
    switch (iKind)
    {
    case KIND_LAYER_TRANSITION:
        m_pxLayerTransition = std::make_unique<Kelto_Dynamic_Music_LayerTransitionData>();
        break;
    case KIND_PLAY:
        m_pxPlay = std::make_unique<Kelto_Dynamic_Music_PlayData>();
        break;
    case KIND_STOP:
        m_pxStop = std::make_unique<Kelto_Dynamic_Music_StopData>();
        break;
    case KIND_JOIN_RELEASE:
        m_pxJoinRelease = std::make_unique<Kelto_Dynamic_Music_JoinReleaseData>();
        break;
    // The unknown number stays in m_iKind while all four pointers are null, which makes
    // ReadFromChunkStream return false.
    default:
        KELTO_ASSERT(false, "Unrecognised trigger type");
        break;
    }
}

bool Kelto_Dynamic_Music_Trigger::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    s32 iVersion = 0;
    rxStream >> iVersion;
    KELTO_ASSERT(iVersion <= NEWEST_VERSION, "Unknown dynamic music layer transition trigger chunk version, get new code");
    // Only version 1 has a string in this place, and it is dropped; the name that is kept comes
    // later, from version 4 on.
    if (iVersion == 1)
        rxStream.SkipStringObject();
    s32 iKind = 0;
    rxStream >> iKind >> m_uHash;
    // The layout shifts with the version. A version 7 record has a dropped byte, the name, another
    // dropped byte, the queue flag, then the preset to apply and its time. Version 9 has neither
    // dropped byte and ends with the preset to remove.
    if (iVersion >= 4)
    {
        if (iVersion <= 7)
            rxStream.SkipBytes(1);
        rxStream.ReadStringObject(&m_xName);
    }
    if (iVersion >= 5 && iVersion <= 8)
        rxStream.SkipBytes(1);
    if (iVersion >= 6)
        rxStream >> m_bQueue;
    if (iVersion >= 7)
        rxStream >> m_uApplyPreset >> m_fPresetTime;
    if (iVersion >= 9)
        rxStream >> m_uRemovePreset;
    // The kind data is created only now, just before its body is read, so fields missing from an
    // older body hold defaults even if this trigger was read before.
    SetKind(iKind);
    if (m_pxLayerTransition)
        return ReadLayerTransition(rxStream, *m_pxLayerTransition);
    if (m_pxPlay)
        return ReadPlay(rxStream, *m_pxPlay);
    if (m_pxStop)
        return ReadStop(rxStream, *m_pxStop);
    if (m_pxJoinRelease)
        return ReadJoinRelease(rxStream, *m_pxJoinRelease);
    // An unknown kind has no body this reader could size.
    return false;
}

// ---------------------------------------------------------------------------------------------

bool Kelto_Chunk_DynamicMusic_Common::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 Version = m_xHeader.m_uVersion;
    KELTO_ASSERT(Version <= KELTO_CHUNK_DYNAMICMUSIC_COMMON_VERSION, "Unknown chunk version");
    // Layer names are read for every version here; a chunk below version 2 ends with its triggers.
    return ReadBody(rxStream, true, Version >= 2);
}

bool Kelto_Chunk_DynamicMusic::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 Version = m_xHeader.m_uVersion;
    KELTO_ASSERT(Version <= KELTO_CHUNK_DYNAMICMUSIC_VERSION, "Unknown chunk version");
    // Because presets are not requested, this chunk also leaves the system's automation presets
    // uncleared.
    return ReadBody(rxStream, Version <= 1, false);
}

bool Kelto_Chunk_DynamicMusic_Ingame_State::Process(Kelto_Chunk_Stream& rxStream) const
{
    // The state has its own version byte, separate from the header's. It is consumed here, so
    // ReadState starts at the data behind it.
    u8 ucStateVersion = 0;
    rxStream >> ucStateVersion;
    if (s_pxMusicSystem)
        return s_pxMusicSystem->ReadState(rxStream, ucStateVersion);
    // With no system the rest of the state stays unread and the load still succeeds.
    KELTO_ASSERT(ucStateVersion <= STATE_VERSION,
                 "Dynamic music in game state being loaded is the wrong version, ignoring");
    return true;
}

void Kelto_Chunk_DynamicMusic_Ingame_State::Write(Kelto_Chunk_Stream& rxStream)
{
    // The test comes before BeginChunk, so no empty chunk is left in the save.
    if (!s_pxMusicSystem)
        return;
    rxStream.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'G'), VERSION, 0);
    // Process reads this byte first, so it must precede the system's own data.
    rxStream << STATE_VERSION;
    s_pxMusicSystem->WriteState(rxStream);
    rxStream.EndChunk();
}

bool Kelto_Chunk_DynamicMusic_Ingame_State::WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(xStream);
    // Write returns nothing, so success is taken from the block's failure flag. With no system
    // installed nothing is written and the flag alone decides. The block is dereferenced here and
    // must not be null.
    return !pxSaveBlock->HasWriteFailed();
}
