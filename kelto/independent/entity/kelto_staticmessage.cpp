/*
 * Sends small data messages between entities, either at once or after a delay. Dispatch applies
 * the probability and the filter, then calls SendMessageNow or hands a copy to the handler, whose
 * queue Update counts down by the game frame time. One fixed slot array serves two groups: waiting
 * messages grow from the front, and messages that are due are parked at the back until delivered.
 * A filled slot owns its message through a raw pointer, so code that moves a message clears the
 * pointer it came from. The queue can also be written to and read from a chunk stream.
 */
#include "kelto/independent/entity/kelto_staticmessage.h"

#include <algorithm>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/staticmessages/kelto_staticmessage_catalogue.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// Built on first use. The static functions of the system work on this one handler, while Dispatch
// uses the handler it is given.
Kelto_StaticMessage_Handler& Handler()
{
    static Kelto_StaticMessage_Handler s_xHandler;
    return s_xHandler;
}

// While this is null no message is filtered; a callback that returns false drops the message.
Kelto_StaticMessage_System::FilterCallback g_pfnFilter = nullptr;

// The bytes of one saved entry ahead of its payload.
const u32 ENTRY_FIXED_BYTES = 2 + 2 + 4 + 4 + 4 + 4;
// The time left and the sender, which follow the payload. An entry with no payload thus counts 20
// + 8 = 28 bytes.
const u32 ENTRY_TRAILER_BYTES = 4 + 4;

// Sooner first; equal times by block index.
bool CompareDelayedMessages(const Kelto_StaticMessage_DelayedMessage& xA, const Kelto_StaticMessage_DelayedMessage& xB)
{
    // The times compared here have already run down to zero or below, so the most overdue goes
    // first: -0.03 comes before -0.01.
    if (xA.m_fTimeLeft != xB.m_fTimeLeft)
        return xA.m_fTimeLeft < xB.m_fTimeLeft;
    return xA.m_uIndex < xB.m_uIndex;
}

// Takes ownership of a message made with new; the payload goes first, while the object can still
// be used to reach it.
void DeleteMessage(Kelto_StaticMessage* pxMessage)
{
    pxMessage->FreeData();
    delete pxMessage;
}
} // namespace

// ---------------------------------------------------------------------------
// One message

Kelto_StaticMessage& Kelto_StaticMessage::operator=(const Kelto_StaticMessage& xOther)
{
    // Without this test, FreeData would destroy the payload that is about to be copied.
    if (this == &xOther)
        return *this;
    FreeData();
    m_usID = xOther.m_usID;
    m_usDataSize = xOther.m_usDataSize;
    m_uTargetGuid = xOther.m_uTargetGuid;
    m_fDelay = xOther.m_fDelay;
    m_fProbability = xOther.m_fProbability;
    m_uAuxiliary = xOther.m_uAuxiliary;
    m_pData = nullptr;
    // Each message gets a payload buffer of its own, so source and copy can be freed separately. A
    // size without a buffer is stored as 0, which keeps a nonzero size in step with a real buffer.
    if (m_usDataSize && xOther.m_pData)
    {
        m_pData = new u8[m_usDataSize];
        std::memcpy(m_pData, xOther.m_pData, m_usDataSize);
    }
    else
        m_usDataSize = 0;
    return *this;
}

// Sets size and buffer together; a size of 0 leaves the pointer null. Without bZeroFill the bytes
// are indeterminate, and the caller has to fill them before they are read.
void Kelto_StaticMessage::AllocateData(u16 usSize, bool bZeroFill)
{
    // Replacing a buffer without releasing it would lose it.
    KELTO_ASSERT(!m_pData, "Message data already allocated");
    if (m_pData)
    {
        delete[] m_pData;
        m_pData = nullptr;
    }
    m_usDataSize = usSize;
    if (usSize)
    {
        m_pData = bZeroFill ? new u8[usSize]() : new u8[usSize];
    }
}

void Kelto_StaticMessage::FreeData()
{
    if (!m_pData)
        return;
    if (m_usDataSize == 0)
        KELTO_ASSERT(false,
                     "Static-message has zero data-size but data-pointer is not NULL - ignoring deletion to prevent crash.");
    else
        delete[] m_pData;
    m_pData = nullptr;
    m_usDataSize = 0;
}

// ---------------------------------------------------------------------------
// Delayed-message slot

void Kelto_StaticMessage_DelayedMessage::SetMessage(const Kelto_StaticMessage& xMessage)
{
    // The slot must be empty, as its pointer is simply overwritten. It receives its own copy, so
    // the caller keeps ownership of xMessage.
    KELTO_ASSERT(!m_pxStaticMessage, "Already have a message set for this delayed message");
    m_pxStaticMessage = new Kelto_StaticMessage;
    *m_pxStaticMessage = xMessage;
}

// Clearing the pointer makes a second call harmless and leaves the slot ready for SetMessage.
void Kelto_StaticMessage_DelayedMessage::Release()
{
    if (!m_pxStaticMessage)
        return;
    DeleteMessage(m_pxStaticMessage);
    m_pxStaticMessage = nullptr;
}

void Kelto_StaticMessage_DelayedMessage::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_StaticMessage* pxMessage = new Kelto_StaticMessage;
    xStream >> pxMessage->m_usID >> pxMessage->m_usDataSize >> pxMessage->m_uTargetGuid >> pxMessage->m_fDelay >>
        pxMessage->m_fProbability >> pxMessage->m_uAuxiliary;
    if (pxMessage->m_usDataSize)
    {
        // The size is put aside because AllocateData sets it again along with the buffer.
        const u16 usSize = pxMessage->m_usDataSize;
        pxMessage->m_usDataSize = 0;
        pxMessage->AllocateData(usSize, false);
        // After a short read the whole payload is zeroed, so no half-filled data is delivered.
        if (xStream.Read(usSize, pxMessage->m_pData) != usSize)
            std::memset(pxMessage->m_pData, 0, usSize);
    }
    xStream >> m_fTimeLeft >> m_uSenderGuid;
    m_pxStaticMessage = pxMessage;
    // The block index is not part of a saved entry, so loaded messages with equal times have no
    // tie-break between them.
    m_uIndex = 0;
}

// Needs a slot that holds a message. The order of the fields must match ReadFromChunkStream, which
// has no markers to find its place by.
void Kelto_StaticMessage_DelayedMessage::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const Kelto_StaticMessage& x = *m_pxStaticMessage;
    xStream << x.m_usID << x.m_usDataSize << x.m_uTargetGuid << x.m_fDelay << x.m_fProbability << x.m_uAuxiliary;
    if (x.m_usDataSize && x.m_pData)
        xStream.Write(x.m_usDataSize, x.m_pData);
    xStream << m_fTimeLeft << m_uSenderGuid;
}

// ---------------------------------------------------------------------------
// Handler

Kelto_StaticMessage_Handler::Kelto_StaticMessage_Handler()
    : m_uNumberOfMessageBlocks(0), m_pxMessageBlocks(nullptr), m_iNumDelayedMessages(0), m_iNumParkedMessages(0)
{
}

Kelto_StaticMessage_Handler::~Kelto_StaticMessage_Handler()
{
    FreeStorage();
}

// Deletes nothing, so anything still held would be lost; Reset therefore calls FreeStorage first.
void Kelto_StaticMessage_Handler::ClearWithoutReleasing()
{
    m_uNumberOfMessageBlocks = 0;
    m_pxMessageBlocks = nullptr;
    m_iNumDelayedMessages = 0;
    m_iNumParkedMessages = 0;
}

void Kelto_StaticMessage_Handler::AllocateMessageBlockStorage(u32 uCount)
{
    // The handler should have been reset between levels; the new level's table replaces the old one, whose
    // blocks no reference of the new level can address.
    KELTO_ASSERT(!m_pxMessageBlocks, "Storage already alocated.");
    delete[] m_pxMessageBlocks;
    m_pxMessageBlocks = nullptr;
    m_uNumberOfMessageBlocks = uCount;
    // For a count of 0 the pointer stays null, and GetMessageBlock then returns null.
    if (uCount)
        m_pxMessageBlocks = new Kelto_StaticMessageBlock[uCount];
}

// NONE is an ordinary reference to nothing and passes without an assert, unlike an index out of
// range. The pointer returned goes stale once the table is replaced or freed.
Kelto_StaticMessageBlock* Kelto_StaticMessage_Handler::GetMessageBlock(u16 usID)
{
    if (usID == Kelto_StaticMessageBlockRef::NONE)
        return nullptr;
    KELTO_ASSERT(usID < m_uNumberOfMessageBlocks, "Invalid message block index");
    if (usID >= m_uNumberOfMessageBlocks || !m_pxMessageBlocks)
        return nullptr;
    return &m_pxMessageBlocks[usID];
}

void Kelto_StaticMessage_Handler::CheckLimit() const
{
    KELTO_ASSERTF(m_iNumDelayedMessages <= KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES,
                  "Number of Delayed Messages is too high. Max %d, count %d", KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES,
                  m_iNumDelayedMessages);
}

// Stores a copy in a free slot, or makes room in a full queue by sending the soonest message
// early. With 0.5 as the shortest time waiting, a new message of 1.0 pushes that one out and takes
// its slot, while a new one of 0.2 is sent at once.
void Kelto_StaticMessage_Handler::AddDelayedMessage(const Kelto_StaticMessage& xMessage, u32 uSenderGuid, u32 uIndex,
                                                    f32 fExtraDelay)
{
    const f32 fDelay = xMessage.m_fDelay + fExtraDelay;
    CheckLimit();
    Kelto_StaticMessage* pxTakenOut = nullptr;
    u32 uTakenOutSender = 0;
    s32 iSlot = -1;
    // Parked messages occupy the same array, so they count against the limit too.
    if (m_iNumDelayedMessages + m_iNumParkedMessages < KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES)
    {
        iSlot = m_iNumDelayedMessages++;
        CheckLimit();
    }
    else
    {
        KELTO_ASSERT(false, "Too many delayed messages already stored up.\n"
                            "KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES may need to be changed for this project.");
        f32 fSoonest = fDelay;
        for (s32 i = 0; i < m_iNumDelayedMessages; ++i)
        {
            if (m_axSlots[i].m_fTimeLeft < fSoonest)
            {
                fSoonest = m_axSlots[i].m_fTimeLeft;
                iSlot = i;
            }
        }
        // No waiting message is sooner than the new one, so the new one goes out itself. A tie
        // ends here as well, because the search accepts only strictly smaller times.
        if (iSlot < 0)
        {
            Kelto_StaticMessage_System::SendMessageNow(xMessage, uSenderGuid);
            return;
        }
        // Taken out and cleared first, as SetMessage expects an empty slot.
        pxTakenOut = m_axSlots[iSlot].m_pxStaticMessage;
        uTakenOutSender = m_axSlots[iSlot].m_uSenderGuid;
        m_axSlots[iSlot].m_pxStaticMessage = nullptr;
    }
    Kelto_StaticMessage_DelayedMessage& rxSlot = m_axSlots[iSlot];
    rxSlot.SetMessage(xMessage);
    rxSlot.m_uIndex = uIndex;
    rxSlot.m_uSenderGuid = uSenderGuid;
    rxSlot.m_fTimeLeft = fDelay;
    // Sent only after the slot is completely refilled, since a receiver may queue another message
    // during the call and must find the array consistent.
    if (pxTakenOut)
    {
        Kelto_StaticMessage_System::SendMessageNow(*pxTakenOut, uTakenOutSender);
        DeleteMessage(pxTakenOut);
    }
}

// Works in two passes: the first counts down and parks what is due, the second delivers. Messages
// queued by receivers during delivery therefore wait for the next call before they are counted
// down.
void Kelto_StaticMessage_Handler::ProcessDelayedMessages()
{
    const f32 fFrameTime = Kelto_Timers::GetGameFrameTime();
    CheckLimit();
    m_iNumParkedMessages = 0;
    s32 i = 0;
    while (i < m_iNumDelayedMessages)
    {
        m_axSlots[i].m_fTimeLeft -= fFrameTime;
        if (!(m_axSlots[i].m_fTimeLeft <= 0.0f))
        {
            ++i;
            continue;
        }
        // Saved before the last waiting entry is moved into slot i. The index stays put
        // afterwards, because the entry moved in has not been counted down yet.
        const Kelto_StaticMessage_DelayedMessage xDue = m_axSlots[i];
        --m_iNumDelayedMessages;
        m_axSlots[i] = m_axSlots[m_iNumDelayedMessages];
        m_axSlots[m_iNumDelayedMessages].m_pxStaticMessage = nullptr;
        CheckLimit();
        // The waiting group shrinks before the parked group grows, so they cannot overlap. With
        // all 100 slots waiting and one due, slot 99 is vacated first, and 100 - 1 = 99 is where
        // the due message goes.
        ++m_iNumParkedMessages;
        m_axSlots[KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES - m_iNumParkedMessages] = xDue;
    }
    if (m_iNumParkedMessages == 0)
        return;
    Kelto_StaticMessage_DelayedMessage* pxFirst = &m_axSlots[KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES - m_iNumParkedMessages];
    // The removal above shuffles the entries, so the delivery order has to be established here.
    std::sort(pxFirst, &m_axSlots[KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES], &CompareDelayedMessages);
    // Delivery is synchronous: receivers may queue more, which land below the
    // slots still waiting here because the parked count is lowered first.
    for (s32 iSlot = KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES - m_iNumParkedMessages;
         iSlot < KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES; ++iSlot)
    {
        --m_iNumParkedMessages;
        // Held locally before sending, because a message queued by a receiver may land in this
        // very slot. Deleting through the slot afterwards would then destroy the new message.
        Kelto_StaticMessage* pxMessage = m_axSlots[iSlot].m_pxStaticMessage;
        m_axSlots[iSlot].m_pxStaticMessage = nullptr;
        if (!pxMessage)
            continue;
        Kelto_StaticMessage_System::SendMessageNow(*pxMessage, m_axSlots[iSlot].m_uSenderGuid);
        DeleteMessage(pxMessage);
    }
}

// Drops waiting messages without delivering them.
void Kelto_StaticMessage_Handler::ClearDelayedMessages()
{
    for (s32 i = 0; i < m_iNumDelayedMessages && i < KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES; ++i)
        m_axSlots[i].Release();
    m_iNumDelayedMessages = 0;
    m_iNumParkedMessages = 0;
}

// May be called repeatedly: after the first call the counts are zero and the table pointer is
// null, so the destructor finds nothing left following a Shutdown.
void Kelto_StaticMessage_Handler::FreeStorage()
{
    ClearDelayedMessages();
    if (m_pxMessageBlocks)
    {
        delete[] m_pxMessageBlocks;
        m_pxMessageBlocks = nullptr;
        m_uNumberOfMessageBlocks = 0;
    }
}

void Kelto_StaticMessage_Handler::Reset()
{
    FreeStorage();
    ClearWithoutReleasing();
}

// Parked messages are included, so a save made by a receiver during delivery keeps those not yet
// sent. The one being delivered has already left the count.
void Kelto_StaticMessage_Handler::WriteQueueToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << (s32)(m_iNumDelayedMessages + m_iNumParkedMessages);
    for (s32 i = 0; i < m_iNumDelayedMessages; ++i)
        m_axSlots[i].WriteToChunkStream(xStream);
    for (s32 i = 0; i < m_iNumParkedMessages; ++i)
        m_axSlots[KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES - 1 - i].WriteToChunkStream(xStream);
}

// Returns false only when the count itself cannot be read. A list that ends early still returns
// true, with the entries read so far.
bool Kelto_StaticMessage_Handler::ReadQueueFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    KELTO_ASSERT(!m_iNumDelayedMessages, "Delayed message queue should have been cleared out before loading");
    if (m_iNumDelayedMessages)
        ClearDelayedMessages();
    s32 iCount = 0;
    if (xStream.Read(4, &iCount) != 4)
        return false;
    // The queue has 100 slots: a larger count keeps the first 100 entries and
    // reads past the rest; a negative one holds nothing.
    KELTO_ASSERT(iCount <= KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES, "Too many messages in save block");
    if (iCount <= 0)
        return true;
    const s32 iKept = std::min(iCount, KELTO_STATICMESSAGE_MAXDELAYEDMESSAGES);
    for (s32 i = 0; i < iCount; ++i)
    {
        // An entry needs its fixed fields; a shorter stream ends the list.
        if (xStream.GetBytesLeft() < ENTRY_FIXED_BYTES + ENTRY_TRAILER_BYTES)
            break;
        if (i < iKept)
        {
            m_axSlots[i].m_pxStaticMessage = nullptr;
            m_axSlots[i].ReadFromChunkStream(xStream);
            // Raised entry by entry, so the count matches the filled slots if the list is cut
            // short.
            m_iNumDelayedMessages = i + 1;
        }
        else
        {
            // Entries beyond the limit still have to be parsed, because payload lengths vary and
            // the stream must end up behind them.
            Kelto_StaticMessage_DelayedMessage xDiscard;
            xDiscard.ReadFromChunkStream(xStream);
            xDiscard.Release();
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// System

void Kelto_StaticMessage_System::Initialise()
{
    Handler().ClearWithoutReleasing();
    Kelto_StaticMessage_Catalogue::RegisterClasses();
}

void Kelto_StaticMessage_System::Shutdown()
{
    // Messages still waiting are discarded here, not sent.
    Handler().FreeStorage();
    Kelto_StaticMessage_Catalogue::DeleteClasses();
}

void Kelto_StaticMessage_System::Reset()
{
    Handler().Reset();
}

void Kelto_StaticMessage_System::Update()
{
    Handler().ProcessDelayedMessages();
}

void Kelto_StaticMessage_System::ClearDelayedMessages()
{
    Handler().ClearDelayedMessages();
}

Kelto_StaticMessage_Handler& Kelto_StaticMessage_System::GetCurrentHandler()
{
    return Handler();
}

void Kelto_StaticMessage_System::SetFilterCallback(FilterCallback pfnFilter)
{
    g_pfnFilter = pfnFilter;
}

bool Kelto_StaticMessage_System::ShouldSend(const Kelto_StaticMessage& xMessage)
{
    // A certain message leaves the random sequence alone.
    if (!(xMessage.m_fProbability == 1.0f))
    {
        // A probability of 0.25 lets a draw of 0.2 through and drops one of 0.6. The draw comes
        // before the filter, so a message the filter rejects has still used up a random number.
        const f32 fDraw = Kelto_Random::GetFloat();
        if (fDraw > xMessage.m_fProbability)
            return false;
    }
    if (g_pfnFilter && !g_pfnFilter(xMessage))
        return false;
    return true;
}

// Ignores delay, probability and filter, which Dispatch has dealt with by now. The payload is
// copied into the network message, so the caller may free xMessage afterwards.
void Kelto_StaticMessage_System::SendMessageNow(const Kelto_StaticMessage& xMessage, u32 uSenderGuid)
{
    KELTO_ASSERT(!Kelto_Entity_Renderable::IsRenderableBVHInUse(),
                 "Static messages being sent while the renderable BVH is in use.\nPossible cause of subsequent BVH "
                 "asserts.");
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xMessage.m_usID, xMessage.m_usDataSize, 0);
    // If no network message is available, this one is dropped without a retry.
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(xMessage.m_uTargetGuid);
    pxMessage->SetFromGuid(uSenderGuid);
    if (xMessage.m_usDataSize && xMessage.m_pData)
        std::memcpy(pxMessage->GetData(), xMessage.m_pData, xMessage.m_usDataSize);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// Probability and filter are judged now, not when a delay runs out, so a queued message is not
// tested again.
void Kelto_StaticMessage_System::Dispatch(const Kelto_StaticMessage& xMessage, u32 uIndex, u32 uSenderGuid,
                                          f32 fExtraDelay, Kelto_StaticMessage_Handler& rxHandler)
{
    if (!ShouldSend(xMessage))
        return;
    // The sum decides: a delay of 0.5 with an extra delay of -0.5 is sent within this call.
    if (xMessage.m_fDelay + fExtraDelay > 0.0f)
        rxHandler.AddDelayedMessage(xMessage, uSenderGuid, uIndex, fExtraDelay);
    else
        SendMessageNow(xMessage, uSenderGuid);
}
