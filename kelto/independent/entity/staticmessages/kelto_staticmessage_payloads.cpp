/*
 * Reads payload records of static messages from level chunks and writes some of them back. A
 * record lies inside its message's data buffer and must be constructed there before its read
 * method runs. Reading usually starts with a version word that selects the stored layout; layouts
 * differ mainly in filler bytes and absent fields, and an absent field keeps its value unless the
 * reader sets a default. Some readers also depend on the version of the enclosing message block,
 * which must be known by then. A reader that frees the message's buffer ends its own record with
 * it.
 */
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_payloads.h"

#include <cstring>
#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_staticmessages.h"
#include "kelto/independent/core/kelto_any_expression.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

// Receivers read these records at fixed offsets.
static_assert(sizeof(Kelto_Message_PhysicalObject_ChangeAnimation) == 32, "layout");
// InitialiseData allocates these sizes for a message that arrives without data, so a record that
// grows changes the buffers too.
static_assert(sizeof(Kelto_Message_LiftCall) == 4, "layout");
static_assert(sizeof(Kelto_Message_Template_Trigger) == 4, "layout");
static_assert(sizeof(Kelto_Message_ActivateCutsceneWithTime) == 4, "layout");
static_assert(sizeof(Kelto_Message_SetInput) == 4, "layout");
static_assert(sizeof(Kelto_Message_Cutscene_Event) == 4, "layout");
static_assert(sizeof(Kelto_Message_TimelineTrigger_Message) == 4, "layout");
static_assert(sizeof(Kelto_Message_TextureAnimation) == 12, "layout");
// One byte leaves no room for a vtable pointer: the read methods are called through the record's
// static type in the descriptor template.
static_assert(sizeof(Kelto_Message_SetFSFX) == 1, "layout");
static_assert(sizeof(Kelto_Message_SetDestructible) == 1, "layout");
static_assert(sizeof(Kelto_Message_SetFSFXNew) == 12, "layout");
static_assert(sizeof(Kelto_Message_Sound_MixerPreset) == 8, "layout");
static_assert(sizeof(Kelto_Message_SetTimer) == 4, "layout");
static_assert(sizeof(Kelto_Message_TimeTrigger_SetTriggerTime) == 4, "layout");
static_assert(sizeof(Kelto_Message_TimelineTrigger_SetTriggerTime) == 8, "layout");
static_assert(sizeof(Kelto_Message_CountedTrigger_SetCounter) == 8, "layout");
static_assert(sizeof(Kelto_Message_CountedTrigger_Message) == 4, "layout");
static_assert(sizeof(Kelto_Message_CountedTrigger_SetTriggerCount) == 8, "layout");
static_assert(sizeof(Kelto_Message_Proxy_Target) == 4, "layout");
static_assert(sizeof(Vesk_Msg_GS2_PathfindToNode) == 4, "layout");
static_assert(sizeof(Vesk_Msg_GS2_DontStopAtNode) == 8, "layout");
static_assert(sizeof(Vesk_Msg_GS2_SetNodeParams) == 24, "layout");
static_assert(sizeof(Kelto_Message_Lift_SetFlags) == 4, "layout");
static_assert(sizeof(Kelto_Message_LiftNode_SetFlags) == 4, "layout");
static_assert(sizeof(Kelto_Message_Dialogue_FromInstance) == 4, "layout");
static_assert(sizeof(Kelto_Message_Dialogue_PlayLine) == 8, "layout");
static_assert(sizeof(Kelto_Message_Lift_GotoNode) == 8, "layout");
static_assert(sizeof(Kelto_Message_TeleportEntity) == 4, "layout");
static_assert(sizeof(Kelto_Message_Cutscene_SetCamera) == 4, "layout");
static_assert(sizeof(Kelto_Message_DynamicLight_Fade) == 28, "layout");
static_assert(sizeof(Kelto_Message_CountedTrigger_AddCounter) == 8, "layout");
static_assert(sizeof(Kelto_Message_TimeTrigger_AddTime) == 4, "layout");
static_assert(sizeof(Kelto_Message_ChangeConsoleVar) == 8, "layout");
static_assert(sizeof(Kelto_Message_PlayPFXOnEntity) == 28, "layout");
static_assert(sizeof(Vesk_Msg_GS2_TakeLink) == 4, "layout");
static_assert(sizeof(Vesk_Msg_GS2_ExitGameScene) == 1, "layout");
// This is the head alone, the entry count. The entries follow it in the same buffer and are not
// part of sizeof.
static_assert(sizeof(Vesk_Msg_GS2_SetLinkWeight) == 4, "layout");
static_assert(sizeof(Vesk_Msg_GS2_AnimChange) == 4, "layout");
static_assert(sizeof(Vesk_Msg_GS2_UseNode) == 8, "layout");
static_assert(sizeof(Kelto_Message_Container_ChangeState) == 4, "layout");
static_assert(sizeof(Kelto_Message_Dialogue_ToggleLine) == 8, "layout");
static_assert(sizeof(Kelto_Message_Dialogue_Interrupt) == 1, "layout");
static_assert(sizeof(Kelto_Message_Container_ChangeStateExtended) == 8, "layout");
static_assert(sizeof(Kelto_Message_TimeTrigger_AddToTriggerTime) == 4, "layout");
static_assert(sizeof(Kelto_Message_Splitter_Output) == 4, "layout");
static_assert(sizeof(Kelto_Message_Dialogue_TriggerLine) == 4, "layout");
static_assert(sizeof(Kelto_Message_ApplyForce_Linear) == 28, "layout");
static_assert(sizeof(Kelto_Message_ApplyForce_Radial) == 8, "layout");
static_assert(sizeof(Kelto_Message_ShakeEvent) == 8, "layout");
static_assert(sizeof(Kelto_Message_Container_ChangeStateMultipleInputs) == 32, "layout");
static_assert(sizeof(Kelto_Message_Spawn) == 20, "layout");
static_assert(sizeof(Vesk_Msg_SetBehaviourTree) == 8, "layout");
static_assert(sizeof(Kelto_Msg_Attachment_Create) == 12, "layout");
static_assert(sizeof(Kelto_Msg_Attachment) == 4, "layout");
static_assert(sizeof(Kelto_Msg_Attachment_Container_ChangeState) == 8, "layout");
static_assert(sizeof(Kelto_Message_TriggerEvent) == 4, "layout");
static_assert(sizeof(Kelto_Message_TimelineTrigger_AddTime) == 4, "layout");
static_assert(sizeof(Kelto_Message_TimelineTrigger_AddToTriggerTime) == 8, "layout");
static_assert(sizeof(Kelto_Message_Spawner_SetMaxInPlay) == 8, "layout");
static_assert(sizeof(Kelto_Message_Spawner_SetMaxToSpawn) == 8, "layout");
static_assert(sizeof(Kelto_Message_TriggerRewardEvent) == 8, "layout");
static_assert(sizeof(Kelto_Message_TemplateProxy_Target) == 8, "layout");
static_assert(sizeof(Kelto_Message_Objective_AdjustTimer) == 4, "layout");
static_assert(sizeof(Kelto_Message_Objective_SetTimerSpeed) == 4, "layout");
static_assert(sizeof(Kelto_Message_Objective_AdjustTimeLimit) == 4, "layout");
static_assert(sizeof(Kelto_Message_Objective_AttachMarkerToEntity) == 4, "layout");
static_assert(sizeof(Kelto_Message_Expression) == 1, "layout");

namespace
{
u32 ReadVersion(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    return uVersion;
}
} // namespace

// Converts the message in place: afterwards it has another ID and a 12-byte record. For a version
// other than 0 the body is not read and the value becomes 0.
void Kelto_Message_SetFSFX::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage)
{
    u32 uValue = 0;
    if (ReadVersion(xStream) == 0)
        xStream >> uValue;
    // This record lives in the buffer that is about to go: nothing of it is
    // touched after FreeData.
    rxMessage.FreeData();
    rxMessage.m_usID = KELTO_MSG_SET_FSFX_NEW;
    rxMessage.AllocateData((u16)sizeof(Kelto_Message_SetFSFXNew), true);
    Kelto_Message_SetFSFXNew* pxNew = new (rxMessage.m_pData) Kelto_Message_SetFSFXNew(&rxMessage);
    pxNew->m_uValue = uValue;
    pxNew->m_fSecond = 1.0f;
    pxNew->m_fThird = 0.0f;
}

void Kelto_Message_SetDestructible::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    xStream >> m_bDestructible;
    // Version 0 pads the flag to four bytes. Leaving the filler unread would shift whatever is
    // read next.
    if (uVersion == 0)
        xStream.SkipBytes(3);
}

void Kelto_Message_PhysicalObject_ChangeAnimation::ReadFromChunkStream(Kelto_Chunk_Stream& xStream,
                                                                       Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    // Version 0 packs its options into one flag word, while version 1 stores them separately. For
    // a higher version nothing more is read.
    if (uVersion == 0)
    {
        s32 iOldFlags = 0;
        xStream >> m_uAnimationHash >> m_uSecondWord >> iOldFlags >> m_fBlendTime >> m_fFirstOptionValue >>
            m_fSecondOptionValue;
        const u32 uOld = (u32)iOldFlags;
        // Each old bit adds its own higher bit to the starting 9, so the additions never carry
        // into each other. Old flags 0x5 give 9 + 0x10000 + 0x20000 = 0x30009.
        m_iPlayFlags = 9;
        if (uOld & 0x1u)
            m_iPlayFlags += 0x10000;
        if (uOld & 0x4u)
            m_iPlayFlags += 0x20000;
        if (uOld & 0x400u)
            m_iPlayFlags += 0x40000;
        // The two top bits go to the option flags and not to the play flags: 0x40000001 gives play
        // flags 0x10009 and a first option flag of 1.
        if (uOld & (1u << 30))
            m_uFirstOptionFlag = 1;
        if (uOld & (1u << 31))
            m_uSecondOptionFlag = 1;
    }
    else if (uVersion == 1)
        xStream >> m_uAnimationHash >> m_uSecondWord >> m_iPlayFlags >> m_fBlendTime >> m_uFirstOptionFlag >>
            m_fFirstOptionValue >> m_uSecondOptionFlag >> m_fSecondOptionValue;
    // Only the lowest bit is kept: a stored 3 becomes 1 and a stored 2 becomes 0.
    m_uFirstOptionFlag &= 1u;
    m_uSecondOptionFlag &= 1u;
}

void Kelto_Message_TimelineTrigger_TimedMessage::ReadFromChunkStream(Kelto_Chunk_Stream& xStream,
                                                                      Kelto_StaticMessage& rxMessage)
{
    // The base part comes first in the stream; the time follows it with no version word of its
    // own.
    Kelto_Message_TimelineTrigger_Message::ReadFromChunkStream(xStream, rxMessage);
    xStream >> m_fTime;
}

void Kelto_Message_CountedTrigger_SetTriggerCount::ReadFromChunkStream(Kelto_Chunk_Stream& xStream,
                                                                       Kelto_StaticMessage& rxMessage)
{
    Kelto_Message_CountedTrigger_Message::ReadFromChunkStream(xStream, rxMessage);
    xStream >> m_iTriggerCount;
}

void Kelto_Message_CountedTrigger_CounterBase::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 2)
        return;
    xStream >> m_iCounter >> m_bFirst >> m_bSecond;
    // Versions 0 and 1 fill the record up to eight bytes: 4 for the counter, 1 for each flag and 2
    // of filler. Version 2 ends after the flags.
    if (uVersion < 2)
        xStream.SkipBytes(2);
}

void Vesk_Msg_GS2_SetNodeParams::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 1)
        return;
    xStream >> m_iFirst >> m_bFlag >> m_uSecond >> m_iThird >> m_fFirst >> m_fSecond;
    // The filler of version 0 stands at the end of the record and not beside the flag: 21 bytes of
    // fields and 3 of filler make 24.
    if (uVersion == 0)
        xStream.SkipBytes(3);
}

void Kelto_Message_Lift_GotoNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    // The record's version word has been consumed either way, but in a block older than 8 its
    // value is ignored and both fields are expected.
    if (Kelto_Chunk_StaticMessages::GetCurrentVersion() < 8)
    {
        xStream >> m_uFlags >> m_uNodeGuid;
        return;
    }
    if (uVersion == 1)
        xStream >> m_uFlags >> m_uNodeGuid;
    else if (uVersion == 0)
        xStream >> m_uFlags;
    else
        KELTO_ASSERTF(false, "Chunk error! Unhandled version for reading, %d", (int)uVersion);
}

void Kelto_Message_PlayPFXOnEntity::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    if (ReadVersion(xStream) != 0)
        return;
    xStream >> m_auWords[0] >> m_auWords[1] >> m_auWords[2];
    for (s8& rc : m_acBytes)
        xStream >> rc;
}

void Vesk_Msg_GS2_ExitGameScene::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    // Below 1000 nothing follows the version word here and m_bExit keeps its value. Version 1000
    // has the flag and three filler bytes, higher versions the flag alone.
    if (uVersion < 1000)
        return;
    xStream >> m_bExit;
    if (uVersion == 1000)
        xStream.SkipBytes(3);
}

// uIndex must be below m_uCount, as no range check is made here. Copying with memcpy means the
// entry's place in the buffer need not be aligned; entry 2 starts at 4 + 2 * ENTRY_BYTES.
Vesk_Msg_GS2_SetLinkWeight::Entry Vesk_Msg_GS2_SetLinkWeight::GetEntry(u32 uIndex) const
{
    Entry xEntry;
    std::memcpy(&xEntry, reinterpret_cast<const u8*>(this) + 4 + uIndex * ENTRY_BYTES, ENTRY_BYTES);
    return xEntry;
}

void Vesk_Msg_GS2_SetLinkWeight::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 1)
        return;
    // Version 0 has one extra word ahead of the count, read only to move past it.
    if (uVersion == 0)
    {
        u32 uDiscarded = 0;
        xStream >> uDiscarded;
    }
    u32 uCount = 0;
    xStream >> uCount;
    // The stored count is the file's word: only what the buffer holds is kept,
    // the other entries are read past.
    const u32 uCapacity = GetCapacity(rxMessage);
    const u32 uKept = uCount < uCapacity ? uCount : uCapacity;
    // The clamped count is stored, so indexes below m_uCount stay inside the buffer. With 10
    // stored entries and room for 4, it is 4.
    m_uCount = uKept;
    u8* pucEntries = reinterpret_cast<u8*>(this) + 4;
    for (u32 u = 0; u < uKept; ++u)
    {
        Entry xEntry;
        // Clearing the whole entry gives its padding a known value too, since it is copied into
        // the buffer with the fields.
        std::memset(&xEntry, 0, sizeof(xEntry));
        xStream >> xEntry.m_uLink >> xEntry.m_bFlag;
        if (uVersion == 1)
            xStream.SkipBytes(3);
        xStream >> xEntry.m_fWeight;
        std::memcpy(pucEntries + u * ENTRY_BYTES, &xEntry, ENTRY_BYTES);
    }
    // Bytes per entry as the loop reads them: 4 + 1 + 3 + 4 = 12 with filler after the flag, or 4
    // + 1 + 4 = 9 without.
    const u32 uStoredEntryBytes = uVersion == 1 ? 12u : 9u;
    // The product is formed in 64 bits because a large count times 12 can exceed 32. With 10
    // stored and 4 kept in version 1 it is 6 * 12 = 72, then cut to the bytes left in the stream.
    const u64 uSkip = (u64)(uCount - uKept) * uStoredEntryBytes;
    const u32 uLeft = xStream.GetBytesLeft();
    if (uSkip)
        xStream.SkipBytes(uSkip < uLeft ? (u32)uSkip : uLeft);
}

void Vesk_Msg_GS2_SetLinkWeight::WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage& xMessage) const
{
    const u32 uCapacity = GetCapacity(xMessage);
    const u32 uCount = m_uCount < uCapacity ? m_uCount : uCapacity;
    // The output is version 1 whichever version was read, and the three zero bytes after each flag
    // stand where the version 1 reader skips three.
    xStream << 1u << uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        const Entry xEntry = GetEntry(u);
        xStream << xEntry.m_uLink << xEntry.m_bFlag;
        xStream.WriteRepeatedByte(3, 0);
        xStream << xEntry.m_fWeight;
    }
}

void Vesk_Msg_GS2_UseNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (Kelto_Chunk_StaticMessages::GetCurrentVersion() >= 8)
    {
        // After the GUID, version 3 has two flags, version 2 has two flags and 2 filler bytes, and
        // version 1 has one flag and 3. Version 1 leaves m_bSecond unchanged.
        switch (uVersion)
        {
        case 3:
            xStream >> m_uNodeGuid >> m_bFirst >> m_bSecond;
            break;
        case 2:
            xStream >> m_uNodeGuid >> m_bFirst >> m_bSecond;
            xStream.SkipBytes(2);
            break;
        case 1:
            xStream >> m_uNodeGuid >> m_bFirst;
            xStream.SkipBytes(3);
            break;
        default:
            KELTO_ASSERTF(false, "Chunk error, invalid version %d for reading", (int)uVersion);
            break;
        }
        return;
    }
    // In blocks older than 8 the same numbers mean other layouts. Version 0 has no flag and takes
    // true; version 1 stores the flag as a whole word, and a non-zero word counts as true.
    if (uVersion == 0)
    {
        xStream >> m_uNodeGuid;
        m_bFirst = true;
    }
    else if (uVersion == 1)
    {
        u32 uFlag = 0;
        xStream >> m_uNodeGuid >> uFlag;
        m_bFirst = uFlag != 0;
    }
    else
        KELTO_ASSERTF(false, "Chunk error, invalid old version %d for reading", (int)uVersion);
}

void Kelto_Message_Dialogue_ToggleLine::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    xStream >> m_uLine >> m_bOn;
    if (uVersion == 0)
        xStream.SkipBytes(3);
}

void Kelto_Message_Dialogue_Interrupt::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion == 0)
    {
        xStream >> m_bInterrupt;
        xStream.SkipBytes(3);
    }
    else if (uVersion == 1)
        xStream >> m_bInterrupt;
    else
        KELTO_ASSERTF(false, "Chunk Error! Unhandled version %d for reading", (int)uVersion);
}

void Kelto_Message_ApplyForce_Linear::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 1)
    {
        KELTO_ASSERTF(false, "Chunk error, invalid version %d for reading", (int)uVersion);
        return;
    }
    xStream >> m_afForce[0] >> m_afForce[1] >> m_afForce[2] >> m_uTargetGuid >> m_uValue;
    // Both versions share the first 20 bytes; version 1 appends two floats, which version 0 sets
    // to 0.
    if (uVersion == 1)
        xStream >> m_fFirst >> m_fSecond;
    else
        m_fFirst = m_fSecond = 0.0f;
}

void Kelto_Message_Spawn::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 6)
        return;
    // Versions 0 and 1 hold two and three words. From version 2 there is a fourth, at index 3,
    // which goes to m_uGuid and not to the array.
    const u32 uWords = uVersion == 0 ? 2u : uVersion == 1 ? 3u : 4u;
    for (u32 u = 0; u < uWords; ++u)
        xStream >> (u < 3 ? m_auWords[u] : m_uGuid);
    // After the words, version 3 has one flag and 3 filler bytes, versions 4 and 5 have two flags
    // and 2, and version 6 has two flags alone. Lower versions have no flags.
    if (uVersion == 3)
    {
        xStream >> m_bFirst;
        xStream.SkipBytes(3);
    }
    else if (uVersion >= 4)
    {
        xStream >> m_bFirst >> m_bSecond;
        if (uVersion < 6)
            xStream.SkipBytes(2);
    }
}

void Kelto_Message_Spawn::WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage&) const
{
    // The fields go out in the version 6 layout, without filler; the number and the list must
    // change together with the reader.
    xStream << 6u << m_auWords[0] << m_auWords[1] << m_auWords[2] << m_uGuid << m_bFirst << m_bSecond;
}

// Reads the part that the attachment messages share. False means an unknown layout: the calling
// reader must stop, as the base data is still unread in the stream.
bool Kelto_Msg_Attachment::ReadBase(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 1)
    {
        KELTO_ASSERTF(false, "Chunk error, unhandled version %d for reading", (int)uVersion);
        return false;
    }
    xStream >> m_uAttachmentBlueprintHash;
    return true;
}

namespace
{
// Older blocks carry a second version word after the attachment's base part.
bool ReadInnerVersion(Kelto_Chunk_Stream& xStream, u32 uExpected)
{
    if (Kelto_Chunk_StaticMessages::GetCurrentVersion() >= 8)
        return true;
    const u32 uVersion = ReadVersion(xStream);
    KELTO_ASSERTF(uVersion == uExpected, "Chunk error, invalid version %d for reading", (int)uVersion);
    return uVersion == uExpected;
}
} // namespace

void Kelto_Msg_Attachment_Create::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    // The order matters: the base part precedes the inner version in the stream, and || skips the
    // second read when the first fails. If just the inner version is wrong, the blueprint hash is
    // already set.
    if (!ReadBase(xStream) || !ReadInnerVersion(xStream, 1))
        return;
    xStream >> m_uValue >> m_uSecondBlueprintHash;
}

void Kelto_Msg_Attachment_Container_ChangeState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    if (!ReadBase(xStream) || !ReadInnerVersion(xStream, 0))
        return;
    xStream >> m_uContainerStateHash;
}

void Kelto_Message_Spawner_SetMaxBase::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    // Version 0 holds the maximum alone, so m_iValue keeps its value.
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion == 1)
        xStream >> m_iValue >> m_iMaximum;
    else if (uVersion == 0)
        xStream >> m_iMaximum;
}

void Kelto_Message_TriggerRewardEvent::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage&)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion <= 1)
        xStream >> m_uEvent >> m_iValue;
}

void Kelto_Message_Expression::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage)
{
    const u32 uVersion = ReadVersion(xStream);
    if (uVersion > 1)
        return;
    u32 uChunkDataSize = rxMessage.m_usDataSize;
    if (uVersion == 0)
    {
        // The stored size counted the version word.
        KELTO_ASSERT(uChunkDataSize >= 4, "");
        if (uChunkDataSize < 4)
        {
            // Freeing the buffer ends this record as well, so the method returns at once without
            // touching it.
            rxMessage.FreeData();
            return;
        }
        uChunkDataSize -= 4;
        if (uChunkDataSize == 0)
        {
            rxMessage.FreeData();
            return;
        }
        // The message gets the corrected size, so that later users of it see the expression's
        // bytes alone: a stored 10 becomes 6.
        rxMessage.m_usDataSize = (u16)uChunkDataSize;
    }
    // This record is the buffer's first byte: the bytes go straight into it.
    xStream.Read(uChunkDataSize, rxMessage.m_pData);
    // Version 0 pads the data to a multiple of four: 6 bytes are followed by (0 - 6) & 3 = 2
    // filler bytes, 8 bytes by none.
    if (uVersion == 0)
        xStream.SkipBytes((0u - uChunkDataSize) & 3u);
}

void Kelto_Message_Expression::WriteToChunkStream(Kelto_Chunk_Stream& xStream, const Kelto_StaticMessage& xMessage) const
{
    xStream << 1u;
    // InitialiseData allocates one byte for a message without data, so a buffer that small holds
    // no expression and the version word stands alone.
    if (xMessage.m_usDataSize < 2 || !xMessage.m_pData)
        return;
    // The bytes are parsed and written out again by the expression class, not copied. If parsing
    // fails, nothing follows the version word.
    Kelto_Chunk_Memory_Stream xBuffer(xMessage.m_usDataSize, (const void*)xMessage.m_pData);
    Kelto_Any_Expression xExpression;
    if (xExpression.ReadFromChunkStream(xBuffer))
        xExpression.WriteToChunkStream(xStream);
}
