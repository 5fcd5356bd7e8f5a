/*
 * Gathers outgoing messages for each machine into packed entries, sends them on a flush, and turns
 * received bytes back into messages. The manager keeps an unguaranteed and a guaranteed buffer per
 * machine and picks one by the message's delivery flag. Guaranteed messages for a machine that is
 * backed up wait as copies in a queue and are packed in order once it is ready. A flush first
 * empties the machine's unguaranteed buffer, then releases waiting messages, then sends. On
 * receipt, a packed message is walked entry by entry and its messages are passed to the network's
 * AddMessage.
 */
#include "kelto/independent/network/kelto_msgbuff.h"

#include <cstring>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_message_header.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/network/kelto_platform_network_ants.h"
#include "kelto/independent/network/kelto_netmsg_system.h"

namespace
{
const u32 RAW_HEADER_SIZE = Kelto_Message_RawHeader::SIZE;
void ReportBadPackedMessage(const Kelto_Message* pxPacked, u32 uOffset, const char* szWhat)
{
    KELTO_LIMITED_DEBUGPRINTF(Kelto_Network::GetPeerReportLimiter(Kelto_Network::PEER_REPORT_PACKED),
                              "Packed message from machine %d (%u bytes): %s at byte %u; the rest is dropped.\n",
                              (int)pxPacked->GetSourceMachine(), pxPacked->GetDataSize(), szWhat, uOffset);
}
} // namespace

// ---------------------------------------------------------------------------
// One buffer

void Kelto_MsgBuff::Initialise(s32 iMachine, bool bGuaranteed)
{
    m_iMachine = iMachine;
    m_bGuaranteed = bGuaranteed;
    m_uPosition = 0;
    m_uMsgCount = 0;
}

// The first player on the machine who wants the message settles it: the project's answer for the
// machine is then returned and no further player is asked.
bool Kelto_MsgBuff::PassesPlayerFilter(const Kelto_Message* pxMessage) const
{
    const u32 uNumPlayers = Kelto_Network::GetNumPlayersOnMachine(m_iMachine);
    KELTO_ASSERT(uNumPlayers != 0, "no players on machine");
    for (u32 u = 0; u < uNumPlayers; ++u)
        if (Kelto_Network::WantsMessage(pxMessage, Kelto_Network::GetPlayerOnMachine(m_iMachine, u)))
            return Kelto_Network::Project_ShouldSendToMachine(pxMessage, m_iMachine);
    return false;
}

void Kelto_MsgBuff::AddMessage(Kelto_Message* pxMessage)
{
    // Numbers below 1 stand for the route to the server, as in SendMessage, so messages on that
    // route are neither filtered nor held.
    if (m_iMachine >= 1 && !PassesPlayerFilter(pxMessage))
        return;
    // Once one message waits, later guaranteed ones from the main thread must wait too, even if
    // the machine has become ready, or they would overtake it. The message stays the caller's in
    // both branches.
    if (m_bGuaranteed && m_iMachine >= 1 && Kelto_Core::IsMainThread() && (!m_axWaiting.empty() || IsMachineBackedUp()))
    {
        Hold(pxMessage);
        return;
    }
    Pack(pxMessage);
}

bool Kelto_MsgBuff::IsMachineBackedUp() const
{
    // A machine without players counts as ready, which also keeps the lookup of player 0 from
    // running on an empty list.
    return Kelto_Network::GetNumPlayersOnMachine(m_iMachine) != 0 &&
           !Platform_Network_IsMachineReadyForCreation(Kelto_Network::GetPlayerOnMachine(m_iMachine, 0));
}

// Copies the message's fields and bytes, so the caller may free it afterwards. m_uWaitingBytes has
// to equal the sum over the queue of header size plus data: a message with 100 data bytes counts
// as 120.
void Kelto_MsgBuff::Hold(const Kelto_Message* pxMessage)
{
    Waiting xWaiting;
    xWaiting.m_usID = pxMessage->GetID();
    xWaiting.m_usClassification = pxMessage->GetEntityClassification();
    xWaiting.m_uFromGuid = pxMessage->GetFromGuid();
    xWaiting.m_uToGuid = pxMessage->GetToGuid();
    xWaiting.m_fTime = pxMessage->GetTime();
    xWaiting.m_uKey = 0;
    // The project decides whether the message carries a state that a newer one makes obsolete, and
    // under which key.
    xWaiting.m_bKeyed = Kelto_Network::Project_GetReplacedStateKey(pxMessage, xWaiting.m_uKey);
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    if (pucData)
        xWaiting.m_aucData.assign(pucData, pucData + pxMessage->GetDataSize());
    if (xWaiting.m_bKeyed)
    {
        // The state it replaces need not reach the machine at all.
        for (auto xIt = m_axWaiting.begin(); xIt != m_axWaiting.end(); ++xIt)
        {
            // Both GUIDs must match as well as the key, so a state meant for another receiver or
            // sent by another entity stays queued.
            if (xIt->m_bKeyed && xIt->m_uKey == xWaiting.m_uKey && xIt->m_uFromGuid == xWaiting.m_uFromGuid &&
                xIt->m_uToGuid == xWaiting.m_uToGuid)
            {
                m_uWaitingBytes -= RAW_HEADER_SIZE + (u32)xIt->m_aucData.size();
                // The new message joins at the back instead of taking the old one's place. Earlier
                // calls have removed older duplicates, so one match is all there can be, and the
                // erased iterator must not be advanced.
                m_axWaiting.erase(xIt);
                break;
            }
        }
    }
    const u32 uBytes = RAW_HEADER_SIZE + (u32)xWaiting.m_aucData.size();
    // Tested after the replaced entry has been subtracted, so renewing a state counts just by its
    // change in size.
    if (m_uWaitingBytes + uBytes > KELTO_NETWORK_MAX_WAITING_BYTES)
    {
        static Kelto_ReportLimiter s_xLines;
        KELTO_LIMITED_DEBUGPRINTF(s_xLines,
                                  "Machine %d has not acknowledged its messages for so long that %u bytes of them "
                                  "wait: it is disconnected.\n",
                                  (int)m_iMachine, m_uWaitingBytes + uBytes);
        // Guaranteed delivery can no longer be kept with messages missing, so the whole queue goes
        // and the machine is disconnected.
        m_axWaiting.clear();
        m_uWaitingBytes = 0;
        Platform_Network_DisconnectMachine(m_iMachine, 0.0f);
        return;
    }
    m_uWaitingBytes += uBytes;
    m_axWaiting.push_back(std::move(xWaiting));
}

// Packs waiting messages from the front until the queue is empty, the machine is backed up again
// or no message is free.
void Kelto_MsgBuff::ReleaseWaiting()
{
    // A flush the packing makes does not release again: the messages keep their order.
    if (m_bReleasing)
        return;
    m_bReleasing = true;
    // Readiness is asked again for every message, since packing can fill the buffer and send it.
    while (!m_axWaiting.empty() && !IsMachineBackedUp())
    {
        // The message refers to these bytes until it is packed.
        Waiting xWaiting = std::move(m_axWaiting.front());
        m_axWaiting.pop_front();
        const u32 uSize = (u32)xWaiting.m_aucData.size();
        m_uWaitingBytes -= RAW_HEADER_SIZE + uSize;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xWaiting.m_usID, uSize, xWaiting.m_usClassification,
                                                                  uSize ? xWaiting.m_aucData.data() : nullptr);
        if (!pxMessage)
        {
            // Without a free message it waits, first, for the next send tick.
            m_uWaitingBytes += RAW_HEADER_SIZE + uSize;
            m_axWaiting.push_front(std::move(xWaiting));
            // Leaves by break, not return, so that m_bReleasing is cleared below; otherwise later
            // calls would do nothing.
            break;
        }
        pxMessage->SetToGuid(xWaiting.m_uToGuid);
        pxMessage->SetFromGuid(xWaiting.m_uFromGuid);
        pxMessage->SetTime(xWaiting.m_fTime);
        pxMessage->SetGuaranteedDelivery(true);
        // Goes straight to Pack, because AddMessage would see the rest of the queue and hold the
        // message again. Pack does not take ownership, so the message is freed here.
        Pack(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    m_bReleasing = false;
}

void Kelto_MsgBuff::Pack(Kelto_Message* pxMessage)
{
    // The buffer has no lock, so other threads leave it alone and send directly. So does a message
    // that with its raw header exceeds the buffer, without flushing what is already collected.
    if (!Kelto_Core::IsMainThread() || pxMessage->GetDataSize() + RAW_HEADER_SIZE > KELTO_NETWORK_MESSAGE_BUFFER_SIZE)
    {
        SendMessage(pxMessage);
        return;
    }
    u32 uWritten = Kelto_Message_PackedHeader::Pack(m_aucData + m_uPosition,
                                                    KELTO_NETWORK_MESSAGE_BUFFER_SIZE - m_uPosition, *pxMessage);
    if (uWritten == 0)
    {
        // A buffer whose contents could not leave keeps them; the new message then goes
        // alone rather than over them.
        if (!Flush())
        {
            SendMessage(pxMessage);
            return;
        }
        // A successful flush leaves m_uPosition at 0, so the second attempt has the whole buffer
        // and starts at its beginning.
        uWritten = Kelto_Message_PackedHeader::Pack(m_aucData, KELTO_NETWORK_MESSAGE_BUFFER_SIZE, *pxMessage);
        if (uWritten == 0)
        {
            KELTO_ASSERT(false, "message packing failed");
            SendMessage(pxMessage);
            return;
        }
    }

    // The entry must read back as it was written.
    Kelto_Message_RawHeader xHeader;
    u32 uCompressed = 0;
    u32 uWireSize = 0;
    const u32 uHeaderBytes = Kelto_Message_PackedHeader::Unpack(m_aucData + m_uPosition, uWritten, m_bGuaranteed,
                                                               xHeader, uCompressed, uWireSize);
    Kelto_Message_RawHeader xExpected = Kelto_Message_RawHeader::FromMessage(*pxMessage);
    // The packed header has no guaranteed bit and Unpack takes it from the buffer's flag, so the
    // expected header must use the same source.
    xExpected.SetGuaranteed(m_bGuaranteed);
    KELTO_ASSERT(uHeaderBytes != 0 && xHeader == xExpected, "msg header didn't unpack");
    if (uCompressed == 0 && uHeaderBytes != 0 && pxMessage->GetDataSize() != 0)
        KELTO_ASSERT(std::memcmp(m_aucData + m_uPosition + uHeaderBytes, pxMessage->GetConstData(),
                                 pxMessage->GetDataSize()) == 0,
                     "msg data wasn't unpacked");

    // Position and count move together, and only after a successful write; Flush asserts that both
    // are zero or neither is.
    m_uPosition += uWritten;
    ++m_uMsgCount;
    KELTO_ASSERT(m_uPosition <= KELTO_NETWORK_MESSAGE_BUFFER_SIZE, "sanity check");
}

// Returns false in one case: a guaranteed buffer found no free message and keeps its contents.
// After true the buffer is empty, even if unguaranteed messages were lost.
bool Kelto_MsgBuff::Flush()
{
    // A guaranteed buffer that fills mid-frame leaves at once; the machine's unguaranteed messages
    // collected before it go first, so that an entity's older state never lands behind its newer one.
    if (m_pxFlushedFirst)
        m_pxFlushedFirst->Flush();
    // Released messages are packed behind those already in the buffer. They may fill it and cause
    // a nested flush; what remains is sent below.
    if (!m_axWaiting.empty())
        ReleaseWaiting();
    KELTO_ASSERT(m_uPosition <= KELTO_NETWORK_MESSAGE_BUFFER_SIZE, "sanity check");
    KELTO_ASSERT(!m_uPosition == !m_uMsgCount, "!m_uPosition == !m_uMsgCount");
    if (m_uPosition == 0)
        return true;

    Kelto_Message* pxMessage = nullptr;
    // The wrapper pays off from two entries on. One empty message with no classification or GUIDs
    // would take 20 + 6 bytes wrapped against 20 alone, while ten take 20 + 60 against 200.
    if (m_uMsgCount == 1)
    {
        // A lone message leaves as itself, with its raw header.
        Kelto_Message_RawHeader xHeader;
        u32 uCompressed = 0;
        u32 uWireSize = 0;
        const u32 uHeaderBytes = Kelto_Message_PackedHeader::Unpack(m_aucData, m_uPosition, m_bGuaranteed, xHeader,
                                                                   uCompressed, uWireSize);
        const u32 uSize = uCompressed ? uCompressed : xHeader.GetDataSize();
        pxMessage = Kelto_Network::AllocateMessage(xHeader.m_usID, uSize, xHeader.m_usClassification,
                                                   uSize ? m_aucData + uHeaderBytes : nullptr);
        if (pxMessage)
        {
            pxMessage->SetToGuid(xHeader.m_uToGuid);
            pxMessage->SetFromGuid(xHeader.m_uFromGuid);
            pxMessage->SetTime(xHeader.m_fTime);
        }
    }
    else
    {
        // The used part of the buffer becomes the data as it stands. The entries carry their own
        // GUIDs and times.
        pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_PACKEDMESSAGES, m_uPosition, 0, m_aucData);
        if (pxMessage)
        {
            pxMessage->SetToGuid(KELTO_GUID_UNREGISTERED);
            pxMessage->SetFromGuid(Kelto_Network::IsServer() ? KELTO_GUID_SERVER : KELTO_GUID_CLIENT);
        }
    }

    if (!pxMessage)
    {
        if (m_bGuaranteed)
        {
            // Guaranteed messages must not vanish: they wait for the next flush.
            KELTO_ASSERTF(false, "No message free to flush %u guaranteed messages to machine %d; kept for the next flush.",
                          m_uMsgCount, (int)m_iMachine);
            // Position and count are left as they are, so the next flush finds the same entries.
            return false;
        }
        KELTO_ASSERTF(false, "No message free to flush %u messages to machine %d; they are lost.", m_uMsgCount,
                      (int)m_iMachine);
    }
    else
    {
        // For packed entries this flag is the sole record of their delivery type: the receiver
        // applies it to every one of them.
        pxMessage->SetGuaranteedDelivery(m_bGuaranteed);
        SendMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // Reset after the send, because the message was built over the bytes of m_aucData.
    m_uPosition = 0;
    m_uMsgCount = 0;
    return true;
}

// Logs and hands the message to the platform; freeing it remains the caller's task.
void Kelto_MsgBuff::SendMessage(Kelto_Message* pxMessage)
{
    if (Kelto_Network::GetMsgLogLevel() > MSG_LOG_LEVEL_NONE && Kelto_Network::IsLoggingSentMessages())
        Kelto_Network::LogMessage(Kelto_Message_RawHeader::FromMessage(*pxMessage), pxMessage->GetConstData(), false,
                                  false, m_iMachine);
    if (m_iMachine >= 1)
        Platform_Network_SendMessageToMachine(pxMessage, m_iMachine);
    else
        Platform_Network_SendMessageToServer(pxMessage);
}

// ---------------------------------------------------------------------------
// Manager

Kelto_MsgBuffManager::Kelto_MsgBuffManager(s32 iNumMachines)
    : m_iNumMachines(iNumMachines > 0 ? iNumMachines : 1), m_pxUnguaranteed(nullptr), m_pxGuaranteed(nullptr)
{
    // The array index is the machine number. At least one pair exists even for a count of 0 or
    // less, so index 0, the route to the server, is there to use.
    m_pxUnguaranteed = KELTO_NEW Kelto_MsgBuff[m_iNumMachines];
    m_pxGuaranteed = KELTO_NEW Kelto_MsgBuff[m_iNumMachines];
    for (s32 i = 0; i < m_iNumMachines; ++i)
    {
        m_pxUnguaranteed[i].Initialise(i, false);
        m_pxGuaranteed[i].Initialise(i, true);
        // Links in one direction only. A link back would make the two buffers flush each other
        // without end.
        m_pxGuaranteed[i].SetFlushedFirst(&m_pxUnguaranteed[i]);
    }
}

Kelto_MsgBuffManager::~Kelto_MsgBuffManager()
{
    delete[] m_pxUnguaranteed;
    delete[] m_pxGuaranteed;
}

// Gives null for a number outside the arrays, so callers must test the result.
Kelto_MsgBuff* Kelto_MsgBuffManager::GetBuffer(s32 iMachine, bool bGuaranteed)
{
    if (iMachine < 0 || iMachine >= m_iNumMachines)
        return nullptr;
    return bGuaranteed ? &m_pxGuaranteed[iMachine] : &m_pxUnguaranteed[iMachine];
}

void Kelto_MsgBuffManager::AddMessage(Kelto_Message* pxMessage, s32 iMachine)
{
    Kelto_MsgBuff* pxBuffer = GetBuffer(iMachine, pxMessage->IsUsingGuaranteedDelivery());
    if (!pxBuffer)
    {
        // Refused after the report: an unknown handle indexes nothing.
        KELTO_ASSERT(false, "invalid destination");
        return;
    }
    pxBuffer->AddMessage(pxMessage);
}

void Kelto_MsgBuffManager::FlushAll()
{
    for (s32 i = 0; i < m_iNumMachines; ++i)
    {
        // Unguaranteed first, the order that the guaranteed flush also enforces; its own call then
        // finds this buffer empty and returns at once.
        m_pxUnguaranteed[i].Flush();
        m_pxGuaranteed[i].Flush();
    }
}

// ---------------------------------------------------------------------------
// Receiving

void Kelto_Network::ReceiveRawMessage(const Kelto_Message_RawHeader& xHeader, const void* pData, bool bGuaranteed,
                                      s32 iSourceMachine)
{
    if (GetMsgLogLevel() > MSG_LOG_LEVEL_NONE && IsLoggingReceivedMessages())
        LogMessage(xHeader, pData, false, true, -1);
    const u32 uSize = xHeader.GetDataSize();
    // A header that claims data but comes without any is dropped before a message is taken from
    // the pool.
    if (uSize != 0 && !pData)
        return;
    // Allocated without a data pointer, so the bytes are copied in below. The copy goes by the
    // header's size, and pData must hold that many bytes.
    Kelto_Message* pxMessage = AllocateMessage(xHeader.m_usID, uSize, xHeader.m_usClassification);
    if (!pxMessage)
        return;
    // The datagram decides, not the header's own bit.
    pxMessage->SetGuaranteedDelivery(bGuaranteed);
    pxMessage->SetFromGuid(xHeader.m_uFromGuid);
    pxMessage->SetToGuid(xHeader.m_uToGuid);
    pxMessage->SetTime(xHeader.m_fTime);
    pxMessage->SetReceivedFrom(iSourceMachine);
    if (uSize != 0)
        std::memcpy(pxMessage->GetData(), pData, uSize);
    AddMessage(pxMessage);
}

// Takes ownership of the packed message and frees it at the end, also after a malformed entry.
// Messages delivered before that entry stay delivered.
void Kelto_Network::UnpackMessages(Kelto_Message* pxPacked)
{
    const u32 uSize = pxPacked->GetDataSize();
    const u8* pucData = static_cast<const u8*>(pxPacked->GetConstData());
    if (uSize == 0 || !pucData)
        ReportBadPackedMessage(pxPacked, 0, "no data in packed message!");
    const bool bGuaranteed = pxPacked->IsUsingGuaranteedDelivery();
    u32 uOffset = 0;
    while (pucData && uOffset < uSize)
    {
        // Every header and body is checked against the bytes that are left: a peer
        // writes these sizes.
        Kelto_Message_RawHeader xHeader;
        u32 uCompressed = 0;
        u32 uWireSize = 0;
        const u32 uHeaderBytes = Kelto_Message_PackedHeader::Unpack(pucData + uOffset, uSize - uOffset, bGuaranteed,
                                                                   xHeader, uCompressed, uWireSize);
        // Without a readable header the start of the next entry is unknown, so the walk has to
        // stop here.
        if (uHeaderBytes == 0)
        {
            ReportBadPackedMessage(pxPacked, uOffset, "a header runs past the end");
            break;
        }
        uOffset += uHeaderBytes;
        // Written as a subtraction because uOffset cannot exceed uSize here, whereas adding a size
        // from the wire to the offset would need its own overflow check.
        if (uWireSize > uSize - uOffset)
        {
            ReportBadPackedMessage(pxPacked, uOffset, "an entry's data runs past the end");
            break;
        }
        // A message with the entry's header fields, or null when the pool is empty.
        auto MessageFromHeader = [&]()
        {
            // GetDataSize is the full size after decompression, so the message has room for the
            // expanded data.
            Kelto_Message* pxMessage =
                AllocateMessage(xHeader.m_usID, xHeader.GetDataSize(), xHeader.m_usClassification);
            if (pxMessage)
            {
                pxMessage->SetGuaranteedDelivery(bGuaranteed);
                pxMessage->SetToGuid(xHeader.m_uToGuid);
                pxMessage->SetFromGuid(xHeader.m_uFromGuid);
                pxMessage->SetTime(xHeader.m_fTime);
                if (pxPacked->IsReceived())
                    pxMessage->SetReceivedFrom(pxPacked->GetSourceMachine());
            }
            return pxMessage;
        };
        // With 30 bytes on the wire and a description of 64, the compressed, wire and data sizes
        // are 30, 30 and 64. Without a description they are 0, 30 and 0, and the entry fails both
        // branches below. Testing uCompressed as well catches data whose compressed and full sizes
        // are equal.
        const bool bCompressedEntry = uCompressed != 0 || uWireSize != xHeader.GetDataSize();
        if (!bCompressedEntry)
        {
            Kelto_Message* pxMessage = MessageFromHeader();
            if (pxMessage)
            {
                if (xHeader.GetDataSize() != 0)
                    std::memcpy(pxMessage->GetData(), pucData + uOffset, xHeader.GetDataSize());
                AddMessage(pxMessage);
            }
        }
        else if (uCompressed != 0)
        {
            // An entry compressed with its description; one whose description is missing is skipped.
            Kelto_Message* pxMessage = MessageFromHeader();
            if (pxMessage)
            {
                // A message that fails to decompress has not been handed on, so it must go back to
                // the pool here.
                if (Kelto_NetMsg_System::DecompressMessageData(pxMessage, pucData + uOffset, uWireSize))
                    AddMessage(pxMessage);
                else
                    FreeMessage(pxMessage);
            }
        }
        // Advances by the size on the wire, not the decompressed one, and also when the entry was
        // skipped or no message was free, so the next header is found.
        uOffset += uWireSize;
    }
    FreeMessage(pxPacked);
}
