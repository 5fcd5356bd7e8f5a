/*
 * Turns one "CTEV" chunk into an event record of the cutscene now loading. The registrar passes
 * the chunk to ReadEventChunk, and Process then takes the next event slot, has the installed
 * target (or the built-in fallback) read the body, and stores the record only if the body did not
 * overrun. ReadBody walks the bytes in file order: a leading version word for some kinds, the base
 * block, then the kind's own block. Progress lives in Kelto_Chunk_CutsceneLoadState, so a cutscene
 * must already be current there. FinishEvents has to wait for the last event, because dropped
 * events lower the count it compares with.
 */
#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// Used with ASPECT_16_9 to convert the angles of older field-of-view events.
const f32 PI = 3.14159265358979f;
const f32 ASPECT_16_9 = 1.7777778f;

// The version words the kinds know.
const u32 CHUNK_VERSION = 0;
const u32 uKELTO_CUTSCENE_EVENT_MATERIALRESPONSEOVERRIDE_VERSION = 0;
const u32 uKELTO_CUTSCENE_EVENT_SKINELEMENTVISIBILITY_VERSION = 0;
const u32 uKELTO_CUTSCENE_EVENT_FSFX_VERSION = 0;
// Signed, because the HDR version word is read as s32 and a negative one must be refused too; the
// dialogue limit below is unsigned, where a word with its top bit set is simply too large.
const s32 HDR_NEWEST_VERSION = 2;
const u32 DIALOGUE_NEWEST_VERSION = 2;

bool ReadEventChunk(u32* puHeader, s32 iFileHandle)
{
    // The header arrives as raw words, so its bytes are copied into a real record before any
    // member is used. This relies on the struct having exactly the file's 24-byte layout, which
    // the header asserts.
    Kelto_Chunk_CutsceneEvent xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord.Process(iFileHandle);
}
// Constructing this object ties the chunk ID to the reader, so no explicit registration call is
// needed.
const Kelto_Chunk_ReaderRegistrar g_xEvent(KELTO_CHUNK_ID('C', 'T', 'E', 'V'), &ReadEventChunk);

bool FitsBody(Kelto_Chunk_Stream& rxBody, s64 iCount, u32 uBytes)
{
    // The s64 parameter takes both s32 and u32 counts without changing their value, so a negative
    // count stays negative and is refused. The product is made in 64 bits: 0x20000001 entries of 8
    // bytes would wrap to 8 in 32 bits and seem to fit.
    return iCount >= 0 && (u64)iCount * uBytes <= rxBody.GetBytesLeft();
}
// Whether n values of uBytes each are in the body; reported at the caller's own site when not.
#define FITS(rxBody, iCount, uBytes, szWhat)                                                        \
    (FitsBody((rxBody), (iCount), (uBytes)) || [&]() {                                               \
        KELTO_ASSERTF(false, "Cutscene event chunk: %lld " szWhat " do not fit the %u bytes left",  \
                      (long long)(iCount), (rxBody).GetBytesLeft());                                 \
        return false;                                                                                \
    }())

// Shared by animation and animation layer events. It leaves the stream right behind the common
// fields, where the layer kind goes on with its weight and duration.
void ReadAnimationBlock(Kelto_Chunk_Stream& rxBody, u32 V, Kelto_Cutscene_Record& rxCutscene,
                        Kelto_CutsceneEvent_Record& rx)
{
    if (V >= 5)
    {
        // From version 5 on the file holds an index into the cutscene's animation lists, so no
        // names are read or added here.
        rxBody >> rx.m_iAnimationFlags >> rx.m_fBlendTime >> rx.m_iAnimationIndex;
    }
    else
    {
        // Versions below 5 grow field by field: 0 and 1 have flags and a name, 2 adds the blend
        // time, 3 the file name. A version 1 event therefore keeps the default blend time of 0.2.
        Kelto_String xName;
        Kelto_String xFileName;
        rxBody >> rx.m_iAnimationFlags >> xName;
        if (V >= 2)
            rxBody >> rx.m_fBlendTime;
        if (V >= 3)
            rxBody >> xFileName;
        // Older data named the animation itself: it joins the cutscene's lists.
        if (!xName.IsEmpty())
        {
            // The name and file name lists are parallel, one index serving both. An entry is
            // therefore added to the file name list even when the chunk has no file name, as an
            // empty string; skipping it would shift later entries against their names. An event
            // with an empty name adds nothing and keeps index -1.
            rx.m_iAnimationIndex = rxCutscene.m_xAnimationNames.Add(xName.GetString());
            const s32 filenameindex =
                rxCutscene.m_xAnimationFileNames.Add(xFileName.GetString() ? xFileName.GetString() : "");
            KELTO_ASSERT(filenameindex == rx.m_iAnimationIndex, "filenameindex == m_iAnimationIndex");
        }
    }
    if (V >= 7)
        rxBody >> rx.m_fRangeStart >> rx.m_fRangeEnd;
    if (V >= 13)
        rxBody >> rx.m_fTimeOffset;
}

// W is the kind's own version word, not the chunk version, and ReadLeadingVersion has already
// limited it to 0 to 2.
void ReadHDRBlock(Kelto_Chunk_Stream& rxBody, s32 W, Kelto_HDR_Settings& rx)
{
    // The indices follow the order of the values in the file, which is not the array's order.
    // Sorting them would put values in the wrong elements without any error. Element 5 is the late
    // one, stored only from version 1 on.
    rxBody >> rx.bValue12 >> rx.afValue5To11[1] >> rx.afValue5To11[6] >> rx.afValue5To11[0] >> rx.afValue5To11[3] >>
        rx.afValue5To11[2] >> rx.afValue5To11[4];
    if (W >= 1)
        rxBody >> rx.afValue5To11[5];
    if (W >= 2)
        rxBody >> rx.bValue13 >> rx.afValue14To16[0] >> rx.afValue14To16[1] >> rx.afValue14To16[2] >> rx.iValue17 >>
            rx.fValue18;
}

// The version word some kinds store before the base block; false when the kind refuses it
// (nothing more is read).
bool ReadLeadingVersion(Kelto_Chunk_Stream& rxBody, Kelto_CutsceneEvent_Record& rx)
{
    // Must run before ReadBaseBlock: for these kinds the version word is the first thing in the
    // body, and leaving it unread would make the target actor's name start four bytes early.
    switch (rx.m_uType)
    {
    case KELTO_CUTSCENE_EVENT_CHANGECAMERASHAKE:
    case KELTO_CUTSCENE_EVENT_SETALPHA:
    case KELTO_CUTSCENE_EVENT_PLAYERCAMERACONTROL:
    case KELTO_CUTSCENE_EVENT_MATERIALRESPONSEOVERRIDE:
    case KELTO_CUTSCENE_EVENT_SKINELEMENTVISIBILITY:
    {
        // For these five kinds an unknown version is only reported; reading goes on with the one
        // layout known here. The kinds in the next group are refused instead.
        u32 uVersion = 0;
        rxBody >> uVersion;
        rx.m_iKindVersion = (s32)uVersion;
        if (rx.m_uType == KELTO_CUTSCENE_EVENT_CHANGECAMERASHAKE)
            KELTO_ASSERT(uVersion <= CHUNK_VERSION,
                         "Kelto_Cutscene_Event_ChangeCameraShake::ReadFromChunkStream - Unrecognised chunk version");
        else if (rx.m_uType == KELTO_CUTSCENE_EVENT_SETALPHA)
            KELTO_ASSERT(uVersion <= CHUNK_VERSION,
                         "Kelto_Cutscene_Event_SetAlpha::ReadFromChunkStream - Unrecognised chunk version");
        else if (rx.m_uType == KELTO_CUTSCENE_EVENT_PLAYERCAMERACONTROL)
            KELTO_ASSERT(uVersion <= CHUNK_VERSION,
                         "Kelto_Cutscene_Event_ChangePlayerCameraControl::ReadFromChunkStream - Unrecognised chunk version");
        else if (rx.m_uType == KELTO_CUTSCENE_EVENT_MATERIALRESPONSEOVERRIDE)
            KELTO_ASSERT(uVersion <= uKELTO_CUTSCENE_EVENT_MATERIALRESPONSEOVERRIDE_VERSION,
                         "Unexpected version number for material response override event chunk.");
        else
            KELTO_ASSERT(uVersion <= uKELTO_CUTSCENE_EVENT_SKINELEMENTVISIBILITY_VERSION,
                         "Unexpected version number for skin element visibility event chunk.");
        return true;
    }
    case KELTO_CUTSCENE_EVENT_GUIMENU:
    case KELTO_CUTSCENE_EVENT_CONSOLEVAR:
    case KELTO_CUTSCENE_EVENT_HDRSETTINGS:
    {
        s32 iVersion = 0;
        rxBody >> iVersion;
        rx.m_iKindVersion = iVersion;
        if (rx.m_uType == KELTO_CUTSCENE_EVENT_HDRSETTINGS)
        {
            // All three known versions are accepted here because ReadHDRBlock can read each of
            // them; GUI menu and console variable events accept only 0.
            if (iVersion >= 0 && iVersion <= HDR_NEWEST_VERSION)
                return true;
            KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Cutscene_Event_HDRSettings", iVersion);
            return false;
        }
        if (iVersion == 0)
            return true;
        if (rx.m_uType == KELTO_CUTSCENE_EVENT_GUIMENU)
            KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Cutscene_Event_GUIMenu", iVersion);
        else
            KELTO_ASSERTF(false, "Unknown chunk version (%d) in Kelto_Cutscene_Event_ConsoleVar", iVersion);
        return false;
    }
    default:
        return true;
    }
}

bool ReadBaseBlock(Kelto_Chunk_Stream& rxBody, u32 V, Kelto_CutsceneEvent_Record& rx)
{
    // Fields were added over time, so the chunk version decides which are present. A version 9
    // chunk has both names, the legacy value, the trigger mask and the extra-bytes count, but no
    // flags or variant, which keep their defaults.
    rxBody >> rx.m_xTargetActorName;
    if (V >= 4)
        rxBody >> rx.m_iLegacyValue;
    if (V >= 8)
        rxBody >> rx.m_xTriggerActorName >> rx.m_uTriggerMask;
    if (V >= 10)
        rxBody >> rx.m_uFlags;
    if (V >= 11)
        rxBody >> rx.m_uVariant;
    // Lookup goes by name among the actors known so far, so the actors have to be loaded before
    // the events. An empty name skips the lookup and leaves the pointer null.
    if (!rx.m_xTargetActorName.IsEmpty())
        rx.m_pxTargetActor = Kelto_Chunk_Cutscene::FindActor(rx.m_xTargetActorName);
    if (!rx.m_xTriggerActorName.IsEmpty())
        rx.m_pxTriggerActor = Kelto_Chunk_Cutscene::FindActor(rx.m_xTriggerActorName);
    if (V >= 9)
    {
        // A byte count followed by that many bytes which are stepped over unread. The count is
        // checked first, so a negative or oversized one ends the read instead of moving the stream
        // to a wrong place.
        s32 iExtra = 0;
        rxBody >> iExtra;
        if (iExtra != 0)
        {
            if (!FITS(rxBody, iExtra, 1, "extra bytes"))
                return false;
            rxBody.SkipBytes((u32)iExtra);
        }
    }
    return true;
}

// False when the event's block was refused or damaged and not read to its end.
bool ReadEventBody(Kelto_Chunk_Stream& rxBody, u32 V, Kelto_Cutscene_Record& rxCutscene, Kelto_CutsceneEvent_Record& rx)
{
    // A refusal here leaves the base block unread as well, so the record keeps its default actors
    // and names.
    if (!ReadLeadingVersion(rxBody, rx))
        return false;
    if (!ReadBaseBlock(rxBody, V, rx))
        return false;
    switch (rx.m_uType)
    {
    case KELTO_CUTSCENE_EVENT_ANIMATION:
        ReadAnimationBlock(rxBody, V, rxCutscene, rx);
        break;
    case KELTO_CUTSCENE_EVENT_TIMESCALE:
        rxBody >> rx.m_fScale;
        break;
    case KELTO_CUTSCENE_EVENT_FOV:
        // Worked example for the conversion below: a stored 90 degrees gives tan(45 degrees) = 1,
        // divided by 1.7777778 = 0.5625, whose arctangent doubled is about 1.025 radians, or 58.7
        // degrees vertical. From version 15 on the value is taken as stored.
        rxBody >> rx.m_fDuration >> rx.m_fTargetFOV;
        // Older data stores a horizontal angle in degrees for 16:9.
        if (V <= 14)
            rx.m_fTargetFOV = 2.0f * std::atan(std::tan(rx.m_fTargetFOV * PI / 180.0f / 2.0f) / ASPECT_16_9);
        break;
    case KELTO_CUTSCENE_EVENT_ANIMATIONLAYER:
        ReadAnimationBlock(rxBody, V, rxCutscene, rx);
        rxBody >> rx.m_fWeight >> rx.m_fDuration;
        break;
    case KELTO_CUTSCENE_EVENT_STATICMESSAGES:
        if (V >= 16)
        {
            rx.m_xMessages.ReadFromChunkStream(rxBody);
        }
        else
        {
            // The old form is a 16-bit value followed by two bytes that are skipped, four bytes in
            // all.
            rxBody >> rx.m_usLegacyMessages;
            rxBody.SkipBytes(2);
        }
        break;
    case KELTO_CUTSCENE_EVENT_LOOPBACK:
        // Before version 6 no target is stored and the index stays -1, the same value FinishEvents
        // gives to a target out of range.
        rxBody >> rx.m_fLoopLength;
        if (V >= 6)
            rxBody >> rx.m_iTargetEventIndex;
        break;
    case KELTO_CUTSCENE_EVENT_ATTACH:
    case KELTO_CUTSCENE_EVENT_DETACH:
    case KELTO_CUTSCENE_EVENT_ATTACHMENT_11:
        rxBody >> rx.m_uAttachmentID;
        break;
    case KELTO_CUTSCENE_EVENT_FADE:
        rxBody >> rx.m_afColour[0] >> rx.m_afColour[1] >> rx.m_afColour[2] >> rx.m_fDuration >> rx.m_uFadeFlags;
        break;
    case KELTO_CUTSCENE_EVENT_TEXTUREANIMATION:
        rxBody >> rx.m_iFrame >> rx.m_fValue >> rx.m_uWhich;
        break;
    case KELTO_CUTSCENE_EVENT_CAPTION:
        rxBody >> rx.m_uTextID >> rx.m_fMaximumDuration;
        break;
    case KELTO_CUTSCENE_EVENT_NAMEDMARKER:
    case KELTO_CUTSCENE_EVENT_CAMERATARGET:
        rxBody >> rx.m_xName;
        break;
    case KELTO_CUTSCENE_EVENT_ATTACHMENTCONTROL:
    {
        u32 uCount = 0;
        rxBody >> uCount;
        // Each control is two u32 words, hence 8 bytes. The check comes before the resize so that
        // a damaged count cannot ask for a huge allocation.
        if (!FITS(rxBody, uCount, 8, "attachment controls"))
            return false;
        rx.m_axAttachmentControls.resize(uCount);
        for (std::pair<u32, u32>& x : rx.m_axAttachmentControls)
            rxBody >> x.first >> x.second;
        break;
    }
    case KELTO_CUTSCENE_EVENT_CHANGECAMERASHAKE:
        // The shake block reads itself and has to leave the stream exactly at the blend duration
        // that follows it.
        rx.m_xShake.ReadFromChunkStream(rxBody);
        rxBody >> rx.m_fBlendDuration;
        break;
    case KELTO_CUTSCENE_EVENT_SETALPHA:
        rxBody >> rx.m_fDuration;
        if (!rx.m_xAlphaCurve.ReadFromChunkStream(rxBody))
        {
            KELTO_ASSERT(false, "Cutscene set-alpha event: its curve is damaged");
            return false;
        }
        break;
    case KELTO_CUTSCENE_EVENT_PLAYERCAMERACONTROL:
        rxBody >> rx.m_fXLimit >> rx.m_fYLimit >> rx.m_fBlendTime;
        break;
    case KELTO_CUTSCENE_EVENT_GUIMENU:
        rxBody >> rx.m_uMenuPageHash >> rx.m_fDuration;
        break;
    case KELTO_CUTSCENE_EVENT_CONSOLEVAR:
    {
        // The console-variable binding block: its version and the variable's name.
        u32 uBindingVersion = 0;
        // The binding version sits between the two strings and is read only to reach the
        // variable's name; its value is not used.
        rxBody >> rx.m_xValueText >> uBindingVersion >> rx.m_xConsoleVariableName;
        break;
    }
    case KELTO_CUTSCENE_EVENT_HDRSETTINGS:
        rxBody >> rx.m_fDuration;
        ReadHDRBlock(rxBody, rx.m_iKindVersion, rx.m_xHDR);
        break;
    case KELTO_CUTSCENE_EVENT_FACIALANIMATION:
        rxBody >> rx.m_uFacialAnimationID;
        if (V >= 14)
            rxBody >> rx.m_uOptions;
        break;
    case KELTO_CUTSCENE_EVENT_SOUNDMIXER:
    case KELTO_CUTSCENE_EVENT_MATERIALRESPONSEOVERRIDE:
        rxBody >> rx.m_uHash;
        break;
    case KELTO_CUTSCENE_EVENT_DIALOGUE:
    {
        // Unlike the kinds in ReadLeadingVersion, dialogue keeps its version word behind the base
        // block.
        u32 uVersion = 0;
        rxBody >> uVersion;
        rx.m_iKindVersion = (s32)uVersion;
        if (uVersion > DIALOGUE_NEWEST_VERSION)
        {
            KELTO_ASSERT(false, "Wrong version in dialogue cutscene event chunk");
            return false;
        }
        rxBody >> rx.m_uHash >> rx.m_uGuid;
        // Only version 1 has this extra flag; it is read and discarded, while 0 and 2 end at the
        // GUID.
        if (uVersion == 1)
        {
            bool bDropped = false;
            rxBody >> bDropped;
        }
        break;
    }
    case KELTO_CUTSCENE_EVENT_SKINELEMENTVISIBILITY:
    {
        u32 uCount = 0;
        rxBody >> uCount;
        if (!FITS(rxBody, uCount, 4, "skin elements"))
            return false;
        rx.m_auEnable.resize(uCount);
        for (u32& u : rx.m_auEnable)
            rxBody >> u;
        // The count variable is reused for the second list, and this check sees only the bytes
        // left after the first. If it fails, the enable list is already filled and stays in the
        // record.
        rxBody >> uCount;
        if (!FITS(rxBody, uCount, 4, "skin elements"))
            return false;
        rx.m_auDisable.resize(uCount);
        for (u32& u : rx.m_auDisable)
            rxBody >> u;
        break;
    }
    case KELTO_CUTSCENE_EVENT_FSFX:
    {
        u32 uVersion = 0;
        rxBody >> uVersion;
        rx.m_iKindVersion = (s32)uVersion;
        KELTO_ASSERT(uVersion <= uKELTO_CUTSCENE_EVENT_FSFX_VERSION, "Unexpected version number for FSFX event chunk.");
        s32 iFSFXVersion = 0;
        rxBody >> rx.m_fDuration >> rx.m_fStrength >> iFSFXVersion;
        rx.m_iFSFXVersion = iFSFXVersion;
        KELTO_ASSERT(iFSFXVersion <= (s32)KELTO_FSFX_TEMPLATE_VERSION,
                     "Invalid FSFX chunk version in Kelto_Cutscene_Event_FSFX");
        // The template is released again when its read fails, so a non-null pointer means that
        // Read succeeded.
        rx.m_pxFSFXTemplate = std::make_unique<Kelto_FSFX_Template>();
        if (!rx.m_pxFSFXTemplate->Read(rxBody, (u32)iFSFXVersion))
        {
            rx.m_pxFSFXTemplate.reset();
            return false;
        }
        break;
    }
    default:
        // Markers, set camera, hide and unhide carry nothing of their own.
        break;
    }
    // True means that no block was refused. Running past the chunk's end is not tested here;
    // Process asks the stream about that afterwards.
    return true;
}

} // namespace

// Gives code outside this file access to the file-local reader, for instance a target whose kind
// stores data of its own around the standard body.
bool Kelto_Chunk_CutsceneEvent::ReadBody(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                                         Kelto_CutsceneEvent_Record& rxEvent)
{
    return ReadEventBody(rxBody, uVersion, rxCutscene, rxEvent);
}

// The default field of view comes from a call, so it is whatever that returns when the record is
// made. It remains the target for kinds that store none.
Kelto_CutsceneEvent_Record::Kelto_CutsceneEvent_Record(u32 uType)
    : m_uType(uType), m_fTargetFOV(Kelto_Cutscene_GetDefaultFOV()), m_xAlphaCurve(8, 0.0f, 1.0f, 0.0f, 1.0f)
{
}

// Compares with the final count, after dropped events have been taken off. If five events were
// announced and one was dropped, the count is 4: a target of 3 stays, a target of 4 becomes -1.
// Empty slots are passed over.
void Kelto_Chunk_CutsceneEvent::FinishEvents(Kelto_Cutscene_Record& rxCutscene)
{
    for (std::unique_ptr<Kelto_CutsceneEvent_Record>& pxEvent : rxCutscene.m_apxEvents)
        if (pxEvent && pxEvent->m_uType == KELTO_CUTSCENE_EVENT_LOOPBACK &&
            pxEvent->m_iTargetEventIndex >= rxCutscene.m_iNumberOfEvents)
            pxEvent->m_iTargetEventIndex = -1;
}

bool Kelto_Chunk_CutsceneEvent::Process(s32 iFileHandle) const
{
    u32 Version = m_xHeader.m_uVersion;
    KELTO_ASSERT(Version <= KELTO_CHUNK_CUTSCENEEVENT_VERSION, "Unknown chunk version");
    // A newer chunk is reported, then read with the newest known layout; the clamped number is
    // also what the record stores.
    if (Version > KELTO_CHUNK_CUTSCENEEVENT_VERSION)
        Version = KELTO_CHUNK_CUTSCENEEVENT_VERSION;
    Kelto_Chunk_CutsceneLoadState& rxState = Kelto_Chunk_CutsceneLoadState::Get();
    Kelto_Cutscene_Record* CurrentCutscene = rxState.m_pxCurrentCutscene;
    if (!CurrentCutscene)
        return false;
    // Handled before a slot is requested, so only the event count has to be lowered; the next slot
    // index has not moved yet.
    if (m_uEventType == KELTO_CUTSCENE_EVENT_OBSOLETE_8 || m_uEventType == KELTO_CUTSCENE_EVENT_OBSOLETE_12)
    {
        KELTO_ASSERT(false, "Obsolete cutscene event being removed. This could possibly mess up LoopBack events in the "
                            "same cutscene");
        if (CurrentCutscene->m_iNumberOfEvents > 0)
            --CurrentCutscene->m_iNumberOfEvents;
        return false;
    }
    std::unique_ptr<Kelto_CutsceneEvent_Record>* pxSlot = Kelto_Chunk_Cutscene::GetNextEventSlot();
    if (!pxSlot)
        return false;
    // The installed target's event factory (the game's first) tells which kinds are kept, and
    // the kind it made reads the body; the events are made from the records when the load
    // ends. Without a target the factories' kinds are kept and read as with one.
    Kelto_Chunk_CutsceneTarget* pxTarget = Kelto_Chunk_CutsceneTarget::GetInstance();
    // With a target installed its answer alone decides whether the kind is kept; the built-in list
    // is asked only when there is none.
    const bool bMade = pxTarget ? pxTarget->CreateEvent(m_uEventType, *CurrentCutscene)
                                : Kelto_Chunk_CutsceneTarget::IsMadeEventType(m_uEventType);
    // Built aside and moved into the slot at the very end, so a dropped event never leaves a
    // half-read record in the cutscene.
    std::unique_ptr<Kelto_CutsceneEvent_Record> pxEvent;
    bool bRead = false;
    if (bMade)
    {
        pxEvent = std::make_unique<Kelto_CutsceneEvent_Record>(m_uEventType);
        pxEvent->m_uVersion = Version;
        pxEvent->m_fTriggerTime = m_fTriggerTime;
        Kelto_Chunk_Body_Stream xBody(iFileHandle, &m_xHeader.m_uType, RECORD_SIZE);
        bRead = pxTarget ? pxTarget->ReadEvent(xBody, Version, *CurrentCutscene, *pxEvent)
                         : Kelto_Chunk_CutsceneTarget::ReadEventAsMade(xBody, Version, *CurrentCutscene, *pxEvent);
        // The single reads are not checked one by one, so this test afterwards is what catches a
        // body shorter than its fields need. Such a record is discarded whatever the reader
        // returned.
        if (xBody.HasOverrun())
        {
            KELTO_ASSERT(false, "CTEV chunk ends inside its data; it is dropped");
            pxEvent.reset();
        }
    }
    else
    {
        KELTO_ASSERTF(false, "Unknown event type %u", m_uEventType);
    }
    if (!pxEvent)
    {
        // Dropped as the obsolete kinds are: the events behind it move down.
        --rxState.m_iNextEventIndex;
        if (CurrentCutscene->m_iNumberOfEvents > 0)
            --CurrentCutscene->m_iNumberOfEvents;
        return false;
    }
    *pxSlot = std::move(pxEvent);
    // A refused block without an overrun still leaves its event in the slot, with defaults in the
    // unread fields. False here therefore does not mean that the event was dropped.
    return bRead;
}
