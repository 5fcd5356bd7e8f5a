/*
 * Loads dialogue definitions and saved playing state from chunk streams, and writes the playing
 * state into save blocks. A registered reader function receives the header words, copies them into
 * the matching header record and hands the stream to its Process. Process checks the version, gets
 * a target record from the system behind s_pxDialogueSystem, or a local scratch record while there
 * is none, and fills it field by field. Nothing in the stream names a field, so the order of the
 * reads is the file format. The system must be installed before the chunks arrive if their
 * contents are to be kept.
 */
#include "kelto/independent/chunksystem/kelto_chunk_dialogue.h"

#include <cstring>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"

namespace
{
const u32 DIALOGUE_NAME_BUFFER = 128;
Kelto_Chunk_DialogueSystem* s_pxDialogueSystem = nullptr;

// Copies sizeof(TRecord) bytes, so puHeader must point to at least the four header words. The
// static_assert in the header file keeps these records at 16 bytes; a member added to one would
// make the copy run past the header. memcpy avoids reading the words through a pointer of another
// type.
template <class TRecord> TRecord FromHeader(const u32* puHeader)
{
    TRecord xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}
bool ReadLineChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_Dialogue_Line>(puHeader).Process(xStream);
}
bool ReadEventChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_Dialogue_Event>(puHeader).Process(xStream);
}
bool ReadEventTemplateChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_Dialogue_Event_Template>(puHeader).Process(xStream);
}
bool ReadLineTemplateChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_Dialogue_Line_Template>(puHeader).Process(xStream);
}
bool ReadInGameChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return FromHeader<Kelto_Chunk_Dialogue_InGame>(puHeader).Process(xStream);
}
// These objects exist for their constructors, which tie each chunk ID to its reader during static
// initialisation, with no call from elsewhere.
const Kelto_Chunk_ReaderRegistrar g_xLine(KELTO_CHUNK_ID('D', 'L', 'L', 'N'), &ReadLineChunk);
const Kelto_Chunk_ReaderRegistrar g_xEvent(KELTO_CHUNK_ID('D', 'L', 'E', 'V'), &ReadEventChunk);
const Kelto_Chunk_ReaderRegistrar g_xEventTemplate(KELTO_CHUNK_ID('D', 'L', 'E', 'T'), &ReadEventTemplateChunk);
const Kelto_Chunk_ReaderRegistrar g_xLineTemplate(KELTO_CHUNK_ID('D', 'L', 'L', 'T'), &ReadLineTemplateChunk);

// The in-game chunk belongs to save blocks, so it is registered with load-and-save, as a reader
// and a writer under the same ID, and not with the registrar used above.
struct InGameRegistrar
{
    InGameRegistrar()
    {
        Kelto_LoadAndSave::SetSaveChunkReader(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), &ReadInGameChunk);
        Kelto_LoadAndSave::SetSaveChunkWriter(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), &Kelto_Chunk_Dialogue_InGame::WriteToSaveBlock);
    }
};
const InGameRegistrar g_xInGame;

// Checks a count from the stream before memory is sized or a loop is run by it. The product is
// taken in 64 bits: 0x20000000 entries of 8 bytes would wrap to 0 in 32 bits and pass. A count of
// 0 fits even at the end of the stream.
bool Fits(u64 uCount, u64 uBytesEach, const Kelto_Chunk_Stream& xStream)
{
    return uCount * uBytesEach <= xStream.GetBytesLeft();
}

u32 DefaultKey()
{
    return Kelto_GetHashID("Default");
}

// Find or create through the dialogue system, or a scratch entry when there is none. False
// when the reader must stop: the store failed (reported) or the entry existed.
template <class T>
bool FindOrCreate(T* (Kelto_Chunk_DialogueSystem::*pfnCreate)(const char*, bool*), const char* szName, T& rxScratch,
                  T** ppx, const char* szFailure)
{
    Kelto_Chunk_DialogueSystem* pxSystem = s_pxDialogueSystem;
    if (!pxSystem)
    {
        *ppx = &rxScratch;
        return true;
    }
    bool bExisted = false;
    *ppx = (pxSystem->*pfnCreate)(szName, &bExisted);
    // A failed create is reported with the caller's text, while an entry that already existed ends
    // the reader without a message.
    if (!*ppx)
    {
        KELTO_ASSERT(false, szFailure);
        return false;
    }
    // For an existing entry *ppx is set all the same, but callers return on false before writing
    // to it. The first definition of a name therefore stays as it was, and the rest of the
    // repeated chunk is left unread.
    return !bExisted;
}

// Shared by the event template chunk and the older line template chunks, which store this run of
// fields alike. The channel name and its hash are set together so that they cannot disagree.
void ReadTemplateChannel(Kelto_Chunk_Stream& rxStream, Kelto_Dialogue_EventTemplate& rx)
{
    char acChannel[DIALOGUE_NAME_BUFFER] = {};
    rxStream.ReadString(acChannel, sizeof(acChannel));
    rx.m_xMixingChannelName = acChannel;
    rx.m_uMixingChannelKey = Kelto_GetHashID(acChannel);
    rxStream >> rx.m_fVolume >> rx.m_fMinimumDistance >> rx.m_fMaximumDistance >> rx.m_fValue1;
}
} // namespace

// Keeps the bare pointer, which the readers and the writer look up on each call. Install null
// before the system is destroyed; from then on records go to scratch entries.
void Kelto_Chunk_DialogueSystem::Install(Kelto_Chunk_DialogueSystem* pxSystem)
{
    s_pxDialogueSystem = pxSystem;
}

Kelto_Chunk_DialogueSystem* Kelto_Chunk_DialogueSystem::GetInstance()
{
    return s_pxDialogueSystem;
}

// ---------------------------------------------------------------------------------------------

bool Kelto_Dialogue_ActiveLine::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    if (uVersion != 0)
        return false;
    // Mirrors WriteToChunkStream field for field; a change to one needs the same change in the
    // other and in RECORD_BYTES. With the version word that is seven 4-byte values, a 12-byte
    // vector and three single bytes: 28 + 12 + 3 = 43. The line's state is not stored, so the
    // caller sets it.
    rxStream >> m_iHandle >> m_uLineKey >> m_uSpeakerGuid >> m_uEventTemplateKey >> m_xPositionOverride >>
        m_bHasPositionOverride >> m_bSaved >> m_uNotificationGuid >> m_iValue >> m_ucValue;
    return true;
}

void Kelto_Dialogue_ActiveLine::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The version is written as 0u because the reader takes a 32-bit word; a literal of another
    // width would shift all that follows.
    rxStream << 0u << m_iHandle << m_uLineKey << m_uSpeakerGuid << m_uEventTemplateKey << m_xPositionOverride
             << m_bHasPositionOverride << m_bSaved << m_uNotificationGuid << m_iValue << m_ucValue;
}

bool Kelto_Dialogue_ActiveEvent::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    bool bHasLine = false;
    rxStream >> uVersion;
    if (uVersion != 0)
        return false;
    rxStream >> bHasLine;
    if (bHasLine)
    {
        // The embedded line is a complete record with its own version word, so it can refuse the
        // data and end the event's read too.
        m_pxLine.reset(new Kelto_Dialogue_ActiveLine);
        if (!m_pxLine->ReadFromChunkStream(rxStream))
            return false;
    }
    bool bHasMap = false;
    rxStream >> m_uEventKey >> m_iLastLineIndex >> m_fValue >> m_uSpeakerGuid >> bHasMap;
    if (bHasMap)
    {
        u32 uMapVersion = 0;
        u32 uPairs = 0;
        rxStream >> uMapVersion;
        if (uMapVersion != 0)
            return false;
        rxStream >> uPairs;
        // Each pair is two 32-bit words. The check has to come before the vector below is
        // allocated with uPairs elements.
        if (!Fits(uPairs, 8, rxStream))
        {
            KELTO_ASSERTF(false, "Dialogue character map: %u pairs do not fit the %u bytes left", uPairs,
                          rxStream.GetBytesLeft());
            return false;
        }
        m_pxCharacterMap.reset(new std::vector<std::pair<u32, u32>>(uPairs));
        for (std::pair<u32, u32>& rxPair : *m_pxCharacterMap)
            rxStream >> rxPair.first >> rxPair.second;
    }
    rxStream >> m_xPositionOverride >> m_bHasPositionOverride >> m_bActive >> m_iState >> m_iHandle;
    return true;
}

void Kelto_Dialogue_ActiveEvent::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    rxStream << 0u << (bool)m_pxLine;
    if (m_pxLine)
        m_pxLine->WriteToChunkStream(rxStream);
    // The flag tells a missing map from an empty one: an empty map is written as true, version 0
    // and count 0, and comes back as a non-null map without pairs.
    rxStream << m_uEventKey << m_iLastLineIndex << m_fValue << m_uSpeakerGuid << (bool)m_pxCharacterMap;
    if (m_pxCharacterMap)
    {
        rxStream << 0u << (u32)m_pxCharacterMap->size();
        for (const std::pair<u32, u32>& rxPair : *m_pxCharacterMap)
            rxStream << rxPair.first << rxPair.second;
    }
    rxStream << m_xPositionOverride << m_bHasPositionOverride << m_bActive << m_iState << m_iHandle;
}

// ---------------------------------------------------------------------------------------------

bool Kelto_Chunk_Dialogue_Line::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    // Tested before the first read, since a newer layout is unknown here and no entry should be
    // created for it.
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for dialogue line", (int)uVersion);
        return false;
    }
    char acName[DIALOGUE_NAME_BUFFER] = {};
    rxStream.ReadString(acName, sizeof(acName));
    Kelto_Dialogue_Line xScratch;
    Kelto_Dialogue_Line* pxLine = nullptr;
    if (!FindOrCreate(&Kelto_Chunk_DialogueSystem::CreateLine, acName, xScratch, &pxLine, "pxLine"))
        return false;
    rxStream >> pxLine->m_uLineValue >> pxLine->m_uLineTemplateKey >> pxLine->m_uSoundFileKey;
    // The optional fields stand in stream order, not in the order of the versions that added them,
    // so these tests must not be sorted. A version 2 chunk, for example, goes straight to
    // m_uValue3 and then m_fValue4, leaving the flag and m_uValue2 as they were.
    if (uVersion >= 4)
        rxStream >> pxLine->m_bFlag;
    if (uVersion >= 3)
        rxStream >> pxLine->m_uValue2;
    if (uVersion >= 1)
        rxStream >> pxLine->m_uValue3;
    if (uVersion >= 2)
        rxStream >> pxLine->m_fValue4;
    s32 iCharacters = 0;
    rxStream >> iCharacters;
    // The sign is tested first because the cast would turn -1 into 4294967295. Each character
    // takes 2 bytes, so 10 characters need 20 bytes left.
    if (iCharacters < 0 || !Fits((u32)iCharacters, 2, rxStream))
    {
        KELTO_ASSERTF(false, "Dialogue line %s: %d characters do not fit the %u bytes left", acName, iCharacters,
                      rxStream.GetBytesLeft());
        return false;
    }
    // Holds exactly the stored count; no terminator is added, so users must go by the size or look
    // for a 0 within it.
    pxLine->m_acSubtitle.assign((u32)iCharacters, u'\0');
    for (char16_t& rc : pxLine->m_acSubtitle)
        rxStream >> rc;
    return true;
}

bool Kelto_Chunk_Dialogue_Event::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for dialogue event", (int)uVersion);
        return false;
    }
    char acName[DIALOGUE_NAME_BUFFER] = {};
    rxStream.ReadString(acName, sizeof(acName));
    Kelto_Dialogue_Event xScratch;
    // Chunks before version 6 carry no template key, and without a system there is no line to take
    // one from, so the scratch event starts with the default template's key.
    xScratch.m_uEventTemplateKey = DefaultKey();
    Kelto_Dialogue_Event* pxEvent = nullptr;
    if (!FindOrCreate(&Kelto_Chunk_DialogueSystem::CreateEvent, acName, xScratch, &pxEvent, "pxEvent"))
        return false;
    Kelto_Dialogue_Event& rx = *pxEvent;
    rxStream >> rx.m_iPlaybackType >> rx.m_fReplayInterval >> rx.m_ucPlayChance >> rx.m_ucValue6 >> rx.m_bFlag;
    u32 uDropped = 0;
    // Versions 1 to 6 hold message blocks that are no longer kept. They still have to be read
    // through, as their length is not known beforehand and the line list comes after them.
    if (uVersion >= 1 && uVersion <= 6)
    {
        u32 uBlocks = 0;
        rxStream >> uBlocks;
        // A block entry takes at least its word, its name and the block's 16-byte header.
        if (!Fits(uBlocks, 24, rxStream))
        {
            KELTO_ASSERTF(false, "Dialogue event %s: %u message blocks do not fit the %u bytes left", acName, uBlocks,
                          rxStream.GetBytesLeft());
            return false;
        }
        for (u32 u = 0; u < uBlocks; ++u)
        {
            rxStream >> uDropped;
            rxStream.SkipStringObject();
            Kelto_StaticMessageBlock xBlock;
            xBlock.ReadFromChunkStream(rxStream);
        }
        // One word follows the blocks in versions 1 to 3, and two in versions 4 to 6.
        rxStream >> uDropped;
        if (uVersion >= 4)
            rxStream >> uDropped;
    }
    u32 uLines = 0;
    rxStream >> uLines;
    // A line record takes at least its key, value and weight.
    if (!Fits(uLines, 9, rxStream))
    {
        KELTO_ASSERTF(false, "Dialogue event %s: %u lines do not fit the %u bytes left", acName, uLines,
                      rxStream.GetBytesLeft());
        return false;
    }
    // A count of 0 leaves the list untouched, and the loop below then does nothing.
    if (uLines != 0)
        rx.m_axLines.assign(uLines, Kelto_Dialogue_EventLine());
    for (Kelto_Dialogue_EventLine& rxLine : rx.m_axLines)
    {
        rxStream >> rxLine.m_uLineKey;
        // The record's shape depends on the version. Version 2 has the key, a dropped word, the
        // value, the weight and two dropped words, 21 bytes in all; version 8 has the key, value
        // and weight, 9 bytes, and then a string that is skipped.
        if (uVersion < 8)
            rxStream >> uDropped;
        rxStream >> rxLine.m_fLineValue >> rxLine.m_ucWeight;
        if (uVersion >= 1 && uVersion <= 6)
            rxStream >> uDropped;
        if (uVersion >= 2 && uVersion <= 6)
            rxStream >> uDropped;
        if (uVersion >= 3)
            rxStream.SkipStringObject();
    }
    rxStream.ReadStringObject(&rx.m_xLabel);
    // The fallback below works only if the first line was loaded before this event; when FindLine
    // returns null the key keeps its earlier value.
    if (uVersion >= 6)
        rxStream >> rx.m_uEventTemplateKey;
    else if (!rx.m_axLines.empty() && s_pxDialogueSystem)
    {
        // Older events take the template of their first line's line template.
        if (const Kelto_Dialogue_Line* pxFirst = s_pxDialogueSystem->FindLine(rx.m_axLines[0].m_uLineKey))
            rx.m_uEventTemplateKey = pxFirst->m_uLineTemplateKey;
    }
    if (uVersion >= 9)
        rxStream >> rx.m_fValue2 >> rx.m_fValue3;
    // Has to follow the line list, whose size it takes: playback type 3 with 5 lines gives 5, any
    // other type gives 0.
    rx.m_uPrimeSearchElements = rx.m_iPlaybackType == 3 ? (u32)rx.m_axLines.size() : 0u;
    return true;
}

bool Kelto_Chunk_Dialogue_Event_Template::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for dialogue event template", (int)uVersion);
        return false;
    }
    char acName[DIALOGUE_NAME_BUFFER] = {};
    rxStream.ReadString(acName, sizeof(acName));
    Kelto_Dialogue_EventTemplate xScratch;
    Kelto_Dialogue_EventTemplate* px = nullptr;
    if (!FindOrCreate(&Kelto_Chunk_DialogueSystem::CreateEventTemplate, acName, xScratch, &px, "pxTemplate"))
        return false;
    ReadTemplateChannel(rxStream, *px);
    rxStream >> px->m_uFlags >> px->m_uMixerPresetKey >> px->m_uVoiceOption;
    // Versions 0 and 1 end before these values and leave them as they were.
    if (uVersion >= 2)
        rxStream >> px->m_auValues[0] >> px->m_auValues[1] >> px->m_auValues[2];
    return true;
}

bool Kelto_Chunk_Dialogue_Line_Template::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for dialogue line template", (int)uVersion);
        return false;
    }
    char acName[DIALOGUE_NAME_BUFFER] = {};
    rxStream.ReadString(acName, sizeof(acName));
    // Up to version 7 the chunk also holds the event template of its name.
    Kelto_Dialogue_LineTemplate xLineScratch;
    Kelto_Dialogue_LineTemplate* pxLine = nullptr;
    u16 usDropped = 0;
    // From version 8 on the chunk describes the line template alone, so the usual find-or-create
    // applies.
    if (uVersion >= 8)
    {
        if (!FindOrCreate(&Kelto_Chunk_DialogueSystem::CreateLineTemplate, acName, xLineScratch, &pxLine, "pxTemplate"))
            return false;
        rxStream >> pxLine->m_bStreamed >> pxLine->m_ausValues[0] >> pxLine->m_ausValues[1] >> pxLine->m_ausValues[2];
        if (uVersion >= 9)
            rxStream >> pxLine->m_bFlag;
        return true;
    }

    Kelto_Dialogue_EventTemplate xEventScratch;
    Kelto_Dialogue_EventTemplate* pxEvent = &xEventScratch;
    pxLine = &xLineScratch;
    // One old chunk fills two stores, so both entries are made before either is checked, and both
    // must be new. Unlike in FindOrCreate, an entry that already exists is reported here. Without
    // a system both pointers stay on the scratch records.
    if (s_pxDialogueSystem)
    {
        bool bEventExisted = false;
        bool bLineExisted = false;
        pxEvent = s_pxDialogueSystem->CreateEventTemplate(acName, &bEventExisted);
        pxLine = s_pxDialogueSystem->CreateLineTemplate(acName, &bLineExisted);
        if (!pxEvent || !pxLine)
        {
            KELTO_ASSERT(false, "pxTemplate");
            return false;
        }
        if (bEventExisted)
        {
            KELTO_ASSERT(false, "Dialogue event already exists");
            return false;
        }
        if (bLineExisted)
        {
            KELTO_ASSERT(false, "Dialogue line already exists");
            return false;
        }
    }
    ReadTemplateChannel(rxStream, *pxEvent);
    // Version 7 keeps the flags in a single word and interleaves the fields of the two templates,
    // with two 16-bit values in between that are read and dropped.
    if (uVersion == 7)
    {
        rxStream >> pxEvent->m_uFlags >> pxEvent->m_uMixerPresetKey >> usDropped >> usDropped >> pxLine->m_bStreamed >>
            pxLine->m_ausValues[0] >> pxLine->m_ausValues[1] >> pxEvent->m_uVoiceOption >> pxLine->m_ausValues[2];
        return true;
    }
    // Before version 7 the low flags are separate bools, two in version 0 and three from version
    // 1. Each changes its own bit and leaves the others: starting at the default 0x38, true,
    // false, true gives 0x3D. In version 0 the bit 0x4 keeps its earlier value.
    const u32 auFlags[3] = {0x1u, 0x2u, 0x4u};
    for (u32 u = 0; u < (uVersion >= 1 ? 3u : 2u); ++u)
    {
        bool bSet = false;
        rxStream >> bSet;
        pxEvent->m_uFlags = bSet ? (pxEvent->m_uFlags | auFlags[u]) : (pxEvent->m_uFlags & ~auFlags[u]);
    }
    // Again in stream order: version 3 has the preset key, the two dropped values and then the
    // streamed flag, although that flag came in with version 2.
    if (uVersion >= 3)
        rxStream >> pxEvent->m_uMixerPresetKey;
    rxStream >> usDropped >> usDropped;
    if (uVersion >= 2)
        rxStream >> pxLine->m_bStreamed;
    if (uVersion >= 4)
        rxStream >> pxLine->m_ausValues[0] >> pxLine->m_ausValues[1];
    if (uVersion >= 5)
        rxStream >> pxEvent->m_uVoiceOption;
    if (uVersion >= 6)
        rxStream >> pxLine->m_ausValues[2];
    return true;
}

// ---------------------------------------------------------------------------------------------

bool Kelto_Chunk_Dialogue_InGame::Process(Kelto_Chunk_Stream& rxStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for dialogue in-game state", (int)uVersion);
        return false;
    }
    // Versions 0 and 1 are refused as well, so VERSION is the one layout accepted. Raising it
    // makes existing saves unreadable here unless a reader for their layout is added.
    if (uVersion < VERSION)
    {
        KELTO_ASSERT(false, "In-game dialogue chunk is too old, ignoring");
        return false;
    }
    // The dialogue system's slots take the records; without one they are read and dropped.
    Kelto_Chunk_DialogueSystem* pxSystem = s_pxDialogueSystem;
    s32 iLines = 0;
    rxStream >> iLines;
    // The table has 6 entries: any other count is refused before anything is made.
    if (iLines < 0 || iLines > (s32)KELTO_DIALOGUE_MAX_ACTIVE_LINES ||
        !Fits((u32)iLines, Kelto_Dialogue_ActiveLine::RECORD_BYTES, rxStream))
    {
        KELTO_ASSERT(false, "Too many lines!");
        return false;
    }
    // The first record goes to the highest entry: 3 lines fill entries 2, 1 and 0. The handle 0
    // passed on creation is a placeholder, replaced by the one in the record.
    for (s32 k = iLines; k >= 1; --k)
    {
        Kelto_Dialogue_ActiveLine xScratch;
        Kelto_Dialogue_ActiveLine* pxLine = pxSystem ? pxSystem->CreateActiveLine((u32)(k - 1), 0) : &xScratch;
        // A slot that cannot be made must not stop the read: the record goes to scratch so that
        // the stream stands at the next one.
        if (!pxLine)
            pxLine = &xScratch;
        if (!pxLine->ReadFromChunkStream(rxStream))
            return false;
        // Set after the read because the record carries no state; the value equals STATE_RESTORED.
        pxLine->m_iState = Kelto_Dialogue_ActiveLine::STATE_RESUME;
    }
    s32 iEvents = 0;
    rxStream >> iEvents;
    // RECORD_BYTES is the smallest event, so 4 events need at least 176 bytes. Embedded lines and
    // character maps come on top, and the maps are checked as they are read.
    if (iEvents < 0 || iEvents > (s32)KELTO_DIALOGUE_MAX_ACTIVE_EVENTS ||
        !Fits((u32)iEvents, Kelto_Dialogue_ActiveEvent::RECORD_BYTES, rxStream))
    {
        KELTO_ASSERT(false, "Too many lines!");
        return false;
    }
    // Same order of entries as for the lines, but no state is set afterwards, since an event's
    // record holds its own.
    for (s32 k = iEvents; k >= 1; --k)
    {
        Kelto_Dialogue_ActiveEvent xScratch;
        Kelto_Dialogue_ActiveEvent* pxEvent = pxSystem ? pxSystem->CreateActiveEvent((u32)(k - 1), 0) : &xScratch;
        if (!pxEvent)
            pxEvent = &xScratch;
        if (!pxEvent->ReadFromChunkStream(rxStream))
            return false;
    }
    // Runs once both tables are filled, because the handles came from the stream and the system
    // has to accept them before use. Its refusal fails the whole chunk.
    return !pxSystem || pxSystem->ValidateRestored();
}

void Kelto_Chunk_Dialogue_InGame::Write(Kelto_Chunk_Stream& rxStream)
{
    Kelto_Chunk_DialogueSystem* pxSystem = s_pxDialogueSystem;
    if (!pxSystem)
        return;
    std::vector<const Kelto_Dialogue_ActiveLine*> apxLines;
    std::vector<const Kelto_Dialogue_ActiveEvent*> apxEvents;
    // The pointers are borrowed from the system and used within this call alone. Both lists are
    // gathered before the chunk is begun, so the counts written match the records that follow.
    pxSystem->GetSavedState(apxLines, apxEvents);
    rxStream.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), VERSION, 0);
    // Written as signed 32-bit counts to match the reader, lines before events.
    rxStream << (s32)apxLines.size();
    for (const Kelto_Dialogue_ActiveLine* px : apxLines)
        px->WriteToChunkStream(rxStream);
    rxStream << (s32)apxEvents.size();
    for (const Kelto_Dialogue_ActiveEvent* px : apxEvents)
        px->WriteToChunkStream(rxStream);
    rxStream.EndChunk();
}

// The writer registered for the chunk. Write returns nothing, so success is read from the save
// block afterwards; with no system installed nothing is written and the block's own status is the
// answer. pxSaveBlock must not be null.
bool Kelto_Chunk_Dialogue_InGame::WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(xStream);
    return !pxSaveBlock->HasWriteFailed();
}
