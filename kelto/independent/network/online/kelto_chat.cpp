/*
 * Holds the local player's chat state and carries text messages between a fixed record layout, a
 * ring of received messages and a debug console. An outgoing text is prepared in a single record
 * and marked as sending; the transport reads it through GetOutgoing and reports back through
 * FinishSending. Incoming bytes go through ReceiveData, which checks them, to AddIncoming, which
 * names the sender from the lobby and stores the message. Voice is left to the platform object,
 * while channel masks, microphone and mute flags live in one status whose changes are reported to
 * the lobby system. Initialise comes first, and Update then runs every frame.
 */
#include "kelto/independent/network/online/kelto_chat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_netreport.h"
#include "kelto/independent/network/kelto_nettransport_system.h"
#include "kelto/independent/network/kelto_netutilities.h"
#include "kelto/independent/network/online/kelto_friendslist.h"
#include "kelto/independent/network/online/kelto_lobby.h"
#include "kelto/independent/network/online/kelto_lobbysystem.h"

namespace
{
// Everything the static chat methods share. Shutdown clears part of it: the callback, the magic
// number and the active channels outlive a Shutdown and Initialise pair.
struct State
{
    bool bInitialised = false;
    // Channel numbers, not masks, indexed by type: 0 is voice and 1 is text.
    u8 aucActiveChannel[KELTO_CHAT_NUM_TYPES] = {};
    bool bNewTextAvailable = false;
    // Counts stored messages up to the number of slots. Clearing the new text flag leaves it
    // alone; ClearIncoming, Initialise and Shutdown set it to 0.
    u32 uNumNewMessages = 0;
    // Borrowed from the caller of SetLobby and not deleted here.
    Kelto_Lobby* pxLobby = nullptr;
    u32 uMagicNumber = 0;
    Kelto_Chat_TextData* paxIncoming = nullptr;
    // Slot of the latest message in the ring. It can stand at -1 after a dropped message, which
    // both AddIncoming and GetIncoming cope with.
    s32 iNewestSlot = 0;
    Kelto_Chat_TextData xOutgoing;
    u32 uLastSendTime = 0;
    // No send limit before the first message (the clock starts at 0).
    bool bHasSent = false;
    // True from a successful Prepare until FinishSending. While it is set, xOutgoing belongs to
    // the transport.
    bool bSending = false;
    Kelto_Chat_Status xLocalStatus;
    // Bit that stands for the local player in the mute flags of the lobby's players, or -1 if
    // unknown.
    s32 iLocalMuteIndex = -1;
    bool bShowDebug = false;
    Kelto_Chat::NewTextCallback pfnNewText = nullptr;
    // Text typed at the console. It is separate from xOutgoing so that editing the variable leaves
    // a message being sent alone.
    char16_t awcConsoleOutgoing[KELTO_CHAT_TEXT_LENGTH] = {};
};
State s;

Kelto_Chat* Platform() { return Kelto_Chat::GetInstance(); }

// Returns a reference, so callers change the mask in place. Any type other than 0 selects the text
// mask, so the type has to be range checked beforehand.
u8& MaskOf(Kelto_Chat_Status& xStatus, u32 eType)
{
    return eType == 0 ? xStatus.ucVoiceChannelMask : xStatus.ucTextChannelMask;
}

// Guards the array index and the shift made from these values. Callers that only want the type
// checked pass channel 0.
bool CheckTypeAndChannel(u32 eType, u8 ucChannel)
{
    KELTO_ASSERT(eType < KELTO_CHAT_NUM_TYPES, "Invalid chat type");
    KELTO_ASSERT(ucChannel < KELTO_CHAT_MAX_CHANNELS, "Invalid voice channel");
    return eType < KELTO_CHAT_NUM_TYPES && ucChannel < KELTO_CHAT_MAX_CHANNELS;
}

// Sets or clears one channel bit in the local status and returns true only if the mask changed. A
// mask of 0x01 becomes 0x05 when channel 2 is added, and removing channel 2 brings it back to
// 0x01. Masks are a u8, so channel numbers above 7 would not fit.
bool ChangeChannel(u32 eType, u8 ucChannel, bool bAdd)
{
    if (eType == KELTO_CHAT_BOTH_TYPES)
    {
        // Both calls are made before the results are combined, so a text channel that is already
        // set does not stop the voice change. The result is then false although voice changed.
        const bool bText = ChangeChannel(1, ucChannel, bAdd);
        const bool bVoice = ChangeChannel(0, ucChannel, bAdd);
        return bText && bVoice;
    }
    if (!CheckTypeAndChannel(eType, ucChannel))
        return false;
    u8& rucMask = MaskOf(s.xLocalStatus, eType);
    const u8 ucNew = static_cast<u8>(bAdd ? (rucMask | (1u << ucChannel)) : (rucMask & ~(1u << ucChannel)));
    // An unchanged mask leaves here, which keeps the lobby system from being told about a change
    // that did not happen.
    if (ucNew == rucMask)
        return false;
    rucMask = ucNew;
    Kelto_Lobby_System::OnChatStatusChanged();
    return true;
}

// Builds the ID from the 8 raw identity bytes. SenderOf does the same with a record's sender
// bytes, so the two results can be compared directly.
Kelto_NetPlayerID PlayerIDOf(const Kelto_Lobby_PlayerData& xData)
{
    Kelto_NetPlayerID xID;
    std::memcpy(&xID.m_auWords[0], xData.aucConnectIdentity, 8);
    return xID;
}

Kelto_NetPlayerID SenderOf(const Kelto_Chat_TextData& xData)
{
    Kelto_NetPlayerID xID;
    std::memcpy(&xID.m_auWords[0], xData.m_aucSender, 8);
    return xID;
}

// Searches the lobby given to SetLobby and returns null if there is none or nobody matches.
Kelto_Lobby_Player* FindPlayer(const Kelto_NetPlayerID& xID)
{
    for (u32 u = 0; s.pxLobby && u < s.pxLobby->GetNumPlayers(); ++u)
    {
        Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
        if (pxPlayer && Kelto_NetUtilities::ComparePlayerID(PlayerIDOf(pxPlayer->GetData()), xID))
            return pxPlayer;
    }
    return nullptr;
}

u32 NowMs() { return Kelto_Timers::GetMSecsSinceStart(); }

u16 ReadU16(const u8* puc) { return static_cast<u16>(puc[0] | (puc[1] << 8)); }
// Assembles little-endian values byte by byte, so neither the alignment of the buffer nor the byte
// order of the machine matters: 78 56 34 12 reads as 0x12345678. The top byte is widened to u32
// first because shifting a value of 128 or more by 24 would run into the sign bit of an int.
u32 ReadU32(const u8* puc) { return puc[0] | (puc[1] << 8) | (puc[2] << 16) | (static_cast<u32>(puc[3]) << 24); }
void WriteU32(u8* puc, u32 u)
{
    for (u32 b = 0; b < 4; ++b)
        puc[b] = static_cast<u8>(u >> (8 * b));
}
} // namespace

// ---------------------------------------------------------------------------
// The record

void Kelto_Chat_TextData::Initialise()
{
    *this = Kelto_Chat_TextData();
    // Stamps the number that is set at this moment. IsValid compares it with
    // KELTO_CHAT_MAGIC_NUMBER, so SetMagicNumber has to run before Kelto_Chat::Initialise for the
    // slots and the outgoing record to pass.
    m_uMagicNumber = s.uMagicNumber;
}

// Empties the message but keeps the magic number, the sender and the channel. The outgoing record
// relies on this, since its sender is written once in Kelto_Chat::Initialise. A used length of 0
// is what makes IsValid treat the record as empty.
void Kelto_Chat_TextData::Reset()
{
    m_uUsedTextLength = 0;
    std::memset(m_wszText, 0, sizeof(m_wszText));
    m_uChecksum = 0;
    m_bFromServer = 0;
}

// Size of the record on the wire, without the name and the unused text. As kuSize is 226 plus the
// name plus 6, a full text takes 232 bytes and each unused unit takes 2 off. Five used units
// therefore give kuHeaderSize + 10 + 6. Both lengths are clamped so that a bad record cannot make
// the subtraction wrap.
u32 Kelto_Chat_TextData::GetSize() const
{
    const u32 uAvailable = std::min(m_uAvailableTextLength, KELTO_CHAT_TEXT_LENGTH);
    const u32 uUsed = std::min(m_uUsedTextLength, uAvailable);
    return kuSize - 2 * KELTO_CHAT_NAME_LENGTH - 2 * (uAvailable - uUsed);
}

u32 Kelto_Chat_TextData::ComputeChecksum() const
{
    // Every peer covers as many bytes of the text as it has code units.
    u8 aucText[2 * KELTO_CHAT_TEXT_LENGTH];
    // Lays the units out low byte first, as Write does, so machines of either byte order get the
    // same checksum.
    for (u32 u = 0; u < KELTO_CHAT_TEXT_LENGTH; ++u)
    {
        aucText[2 * u] = static_cast<u8>(m_wszText[u]);
        aucText[2 * u + 1] = static_cast<u8>(m_wszText[u] >> 8);
    }
    const u32 uBytes = std::min(m_uUsedTextLength, KELTO_CHAT_TEXT_LENGTH);
    return Kelto_NetTransport_System::CalculateChecksum(aucText, uBytes);
}

// Decides whether a record holds a message. Pass -1 to skip the comparison with a received size.
// Empty text is invalid, and a checksum of 0 counts as no checksum.
bool Kelto_Chat_TextData::IsValid(s32 iSize) const
{
    // The lengths first: a used length beyond the buffer would make the checksum read past it.
    if (m_uAvailableTextLength != KELTO_CHAT_TEXT_LENGTH || m_uUsedTextLength == 0 ||
        m_uUsedTextLength > m_uAvailableTextLength)
        return false;
    if (iSize != -1 && static_cast<u32>(iSize) != GetSize())
        return false;
    return m_uMagicNumber == KELTO_CHAT_MAGIC_NUMBER && m_uChecksum != 0 && m_uChecksum == ComputeChecksum();
}

// Completes the record from the text already in m_wszText and returns false if it cannot be sent,
// for example because the text is empty. The sender is left as it is.
bool Kelto_Chat_TextData::Prepare()
{
    m_bFromServer = Kelto_Lobby_System::IsHostingDedicatedServer() ? 1 : 0;
    u32 uLength = 0;
    while (uLength < KELTO_CHAT_TEXT_LENGTH && m_wszText[uLength])
        ++uLength;
    // The used length has to be stored before the checksum is taken, because ComputeChecksum reads
    // it.
    m_uUsedTextLength = uLength;
    m_uChecksum = ComputeChecksum();
    // The checksum covers the text alone, so the channel can be set after it, here and in SetText.
    m_ucChannel = Kelto_Chat::GetActiveChannel(1);
    return IsValid(-1);
}

void Kelto_Chat_TextData::SetText(const char16_t* pwcText, u8 ucChannel)
{
    std::memset(m_wszText, 0, sizeof(m_wszText));
    // Stops one unit short of the array so that the cleared last unit stays as the terminator. A
    // null text leaves the record empty.
    for (u32 u = 0; pwcText && u + 1 < KELTO_CHAT_TEXT_LENGTH && pwcText[u]; ++u)
        m_wszText[u] = pwcText[u];
    Prepare();
    // Replaces the active channel that Prepare has just filled in, so this line must stay after
    // that call.
    m_ucChannel = ucChannel;
}

// Writes the full layout, so pucOut must have room for kuSize bytes whatever GetSize returns.
// Numbers go low byte first: the letter A, 0x0041, becomes 41 00. Read must be changed together
// with any offset here.
void Kelto_Chat_TextData::Write(u8* pucOut) const
{
    // Gives the bytes that no field covers, such as the padding after the name, a fixed value.
    std::memset(pucOut, 0, kuSize);
    WriteU32(pucOut + 0, m_uMagicNumber);
    WriteU32(pucOut + 4, m_uChecksum);
    WriteU32(pucOut + 8, m_uAvailableTextLength);
    WriteU32(pucOut + 12, m_uUsedTextLength);
    std::memcpy(pucOut + 16, m_aucSender, 8);
    pucOut[24] = m_ucChannel;
    pucOut[25] = m_bFromServer;
    for (u32 u = 0; u < KELTO_CHAT_TEXT_LENGTH; ++u)
    {
        pucOut[kuHeaderSize + 2 * u] = static_cast<u8>(m_wszText[u]);
        pucOut[kuHeaderSize + 2 * u + 1] = static_cast<u8>(m_wszText[u] >> 8);
    }
    for (u32 u = 0; u < KELTO_CHAT_NAME_LENGTH; ++u)
    {
        pucOut[226 + 2 * u] = static_cast<u8>(m_wszSenderName[u]);
        pucOut[226 + 2 * u + 1] = static_cast<u8>(m_wszSenderName[u] >> 8);
    }
}

// Inverse of Write, except that the sender's name is not taken from the data; AddIncoming fills it
// in. Nothing is checked here, so call IsValid before using the result.
void Kelto_Chat_TextData::Read(const u8* pucIn, u32 uSize)
{
    // A message that stops after its used text is completed with zeros, so the loop below can read
    // the whole layout whatever uSize was.
    u8 aucAll[kuSize] = {};
    std::memcpy(aucAll, pucIn, std::min(uSize, kuSize));
    *this = Kelto_Chat_TextData();
    m_uMagicNumber = ReadU32(aucAll + 0);
    m_uChecksum = ReadU32(aucAll + 4);
    m_uAvailableTextLength = ReadU32(aucAll + 8);
    m_uUsedTextLength = ReadU32(aucAll + 12);
    std::memcpy(m_aucSender, aucAll + 16, 8);
    m_ucChannel = aucAll[24];
    m_bFromServer = aucAll[25];
    for (u32 u = 0; u < KELTO_CHAT_TEXT_LENGTH; ++u)
        m_wszText[u] = static_cast<char16_t>(ReadU16(aucAll + kuHeaderSize + 2 * u));
}

// Write uses 226 as a literal for the name's offset. A change to the header size or the text
// length has to change that number too.
static_assert(Kelto_Chat_TextData::kuHeaderSize + 2 * KELTO_CHAT_TEXT_LENGTH == 226, "the name follows the text");
static_assert(226 + 2 * KELTO_CHAT_NAME_LENGTH + 6 == Kelto_Chat_TextData::kuSize, "padded to a multiple of 8");

// ---------------------------------------------------------------------------
// Life

void Kelto_Chat::Initialise()
{
    if (s.bInitialised)
        return;
    KELTO_ASSERT(Platform(), "s_pxInstance");
    s.bInitialised = true;
    s.xLocalStatus = Kelto_Chat_Status();
    s.iLocalMuteIndex = -1;
    s.uNumNewMessages = 0;
    s.uLastSendTime = 0;
    s.bHasSent = false;
    s.bSending = false;
    if (Platform())
        Platform()->PlatformInitialise();
    KELTO_ASSERT(!s.paxIncoming, "Memory leak");
    delete[] s.paxIncoming;
    s.paxIncoming = new Kelto_Chat_TextData[KELTO_CHAT_NUM_INCOMING];
    for (u32 u = 0; u < KELTO_CHAT_NUM_INCOMING; ++u)
        s.paxIncoming[u].Initialise();
    s.xOutgoing.Initialise();
    Kelto_NetPlayerID xID;
    const bool bHaveID = Kelto_NetUtilities::GetLocalPlayerID(&xID);
    // A dedicated server may have no local player. Its messages carry the server flag set by
    // Prepare, and AddIncoming then needs no sender ID to name them.
    KELTO_ASSERT(bHaveID || Kelto_Lobby_System::IsHostingDedicatedServer(), "Couldn't get local PlayerID");
    if (bHaveID)
        std::memcpy(s.xOutgoing.m_aucSender, &xID.m_auWords[0], 8);
    // Safe to do after the sender is set, because Reset leaves the sender alone.
    s.xOutgoing.Reset();
}

void Kelto_Chat::Shutdown()
{
    if (!s.bInitialised)
        return;
    // The platform stops first, while the slots and the lobby pointer are still there.
    if (Platform())
        Platform()->PlatformShutdown();
    KELTO_ASSERT(!s.pxLobby, "Should be no lobby");
    s.pxLobby = nullptr;
    delete[] s.paxIncoming;
    s.paxIncoming = nullptr;
    s.uNumNewMessages = 0;
    s.bSending = false;
    s.bInitialised = false;
}

void Kelto_Chat::Update()
{
    if (!s.bInitialised)
        return;
    if (Platform())
    {
        Platform()->PlatformUpdate();
        const u8 ucMic = Platform()->IsLocalMicAttached() ? 1 : 0;
        // The status is compared with the last known value, so the lobby system hears about the
        // microphone only when it is plugged in or removed.
        if (ucMic != s.xLocalStatus.ucMicrophoneAttached)
        {
            s.xLocalStatus.ucMicrophoneAttached = ucMic;
            Kelto_Lobby_System::OnChatStatusChanged();
        }
    }
    UpdateMuteFlags();
    if (s.bShowDebug)
        PrintDebug();
}

// Restarts chat without losing the lobby or the voice channels. The values are copied first
// because Shutdown drops the lobby and Initialise replaces the whole local status, including the
// text mask, which goes back to its default.
void Kelto_Chat::Reset()
{
    if (!s.bInitialised)
        return;
    Kelto_Lobby* pxLobby = s.pxLobby;
    const u8 ucVoiceChannel = s.aucActiveChannel[0];
    const u8 ucVoiceMask = s.xLocalStatus.ucVoiceChannelMask;
    Shutdown();
    Initialise();
    s.pxLobby = pxLobby;
    // The platform has been shut down and started again, so it is told about each lobby player
    // once more.
    for (u32 u = 0; pxLobby && u < pxLobby->GetNumPlayers(); ++u)
        AddLobbyPlayer(pxLobby->GetPlayer(u));
    // Replays the saved mask bit by bit, and ChangeChannel ignores bits that already match. With a
    // saved mask of 0x05 channel 2 is added and the others from 1 up are removed. Channel 0 keeps
    // its default.
    for (u8 ucChannel = 1; ucChannel < KELTO_CHAT_MAX_CHANNELS; ++ucChannel)
        ChangeChannel(0, ucChannel, (ucVoiceMask & (1u << ucChannel)) != 0);
    s.aucActiveChannel[0] = ucVoiceChannel;
}

bool Kelto_Chat::IsInitialised() { return s.bInitialised; }

void Kelto_Chat::SetLobby(Kelto_Lobby* pxLobby)
{
    // Going from one lobby to another has to pass through null.
    KELTO_ASSERT(!s.pxLobby || !pxLobby, "Lobby already exists");
    s.pxLobby = pxLobby;
}

Kelto_Lobby* Kelto_Chat::GetLobby() { return s.pxLobby; }

void Kelto_Chat::ClearIncoming()
{
    if (!s.bInitialised)
        return;
    for (u32 u = 0; u < KELTO_CHAT_NUM_INCOMING; ++u)
        s.paxIncoming[u].Reset();
    s.uNumNewMessages = 0;
    s.bNewTextAvailable = false;
}

void Kelto_Chat::SetNewTextCallback(NewTextCallback pfn) { s.pfnNewText = pfn; }

// Sets the number once. A second nonzero value is refused until 0 has been passed to clear the
// first.
void Kelto_Chat::SetMagicNumber(u32 uMagicNumber)
{
    if (uMagicNumber != 0 && s.uMagicNumber != 0)
    {
        KELTO_ASSERT(s.uMagicNumber == 0 || uMagicNumber == 0, "Already set");
        return;
    }
    s.uMagicNumber = uMagicNumber;
}

u32 Kelto_Chat::GetMagicNumber() { return s.uMagicNumber; }

// ---------------------------------------------------------------------------
// Channels

bool Kelto_Chat::AddChannel(u32 eType, u8 ucChannel) { return ChangeChannel(eType, ucChannel, true); }
bool Kelto_Chat::RemoveChannel(u32 eType, u8 ucChannel) { return ChangeChannel(eType, ucChannel, false); }

void Kelto_Chat::SetActiveChannel(u32 eType, u8 ucChannel)
{
    if (CheckTypeAndChannel(eType, ucChannel))
        s.aucActiveChannel[eType] = ucChannel;
}

u8 Kelto_Chat::GetChannels(u32 eType) { return CheckTypeAndChannel(eType, 0) ? MaskOf(s.xLocalStatus, eType) : 0; }
u8 Kelto_Chat::GetActiveChannel(u32 eType) { return CheckTypeAndChannel(eType, 0) ? s.aucActiveChannel[eType] : 0; }

// Lets the host set another player's mask. It uses the lobby system's lobby, not the pointer from
// SetLobby.
bool Kelto_Chat::SetPlayerChannels(u32 eType, u32 uPlayerGUID, u8 ucMask)
{
    if (!CheckTypeAndChannel(eType, 0))
        return false;
    Kelto_Lobby* pxLobby = Kelto_Lobby_System::GetLobby();
    if (!Kelto_Lobby_System::IsHost() || !pxLobby)
    {
        KELTO_ASSERT(false, "only valid on host when lobby exists");
        return false;
    }
    Kelto_Lobby_Player* pxPlayer = pxLobby->FindPlayerByGUID(uPlayerGUID);
    KELTO_ASSERTF(pxPlayer, "Could not find player %d in lobby", (int)uPlayerGUID);
    if (!pxPlayer)
        return false;
    // Works on a copy of the whole status, so the other mask, the microphone and the mute flags
    // are handed back unchanged.
    Kelto_Chat_Status xStatus = pxPlayer->GetData().xChatStatus;
    MaskOf(xStatus, eType) = ucMask;
    pxPlayer->SetChatStatus(xStatus);
    return true;
}

// ---------------------------------------------------------------------------
// Text

bool Kelto_Chat::SendText(const char16_t* pwcText, f32& rfWaitSeconds)
{
    if (!s.bInitialised)
        return false;
    const u32 uNow = NowMs();
    const bool bTooSoon = s.bHasSent && uNow < s.uLastSendTime + KELTO_CHAT_SEND_INTERVAL_MS;
    if (s.bSending || bTooSoon)
    {
        // With 250 ms of the interval left the wait is 0.25. bTooSoon ensures that the end of the
        // interval lies after uNow, so the unsigned subtraction cannot wrap.
        rfWaitSeconds = bTooSoon
                            ? static_cast<f32>(s.uLastSendTime + KELTO_CHAT_SEND_INTERVAL_MS - uNow) / 1000.0f
                            : -1.0f;
        return false;
    }
    // Clearing the whole buffer keeps the tail of a longer earlier message from following a
    // shorter new one.
    std::memset(s.xOutgoing.m_wszText, 0, sizeof(s.xOutgoing.m_wszText));
    for (u32 u = 0; pwcText && u + 1 < KELTO_CHAT_TEXT_LENGTH && pwcText[u]; ++u)
        s.xOutgoing.m_wszText[u] = pwcText[u];
    if (s.xOutgoing.Prepare())
    {
        s.uLastSendTime = uNow;
        s.bHasSent = true;
        // From here SendText refuses new text until the transport calls FinishSending.
        s.bSending = true;
    }
    else
        KELTO_ASSERT(false, "Couldn't send message");
    return true;
}

bool Kelto_Chat::SendTextOnChannel(u8 ucChannel, const char16_t* pwcText, f32& rfWaitSeconds)
{
    // The active channel is set first because Prepare copies it into the record. It stays set for
    // later messages, even if this one is refused.
    SetActiveChannel(1, ucChannel);
    return SendText(pwcText, rfWaitSeconds);
}

// Entry point for bytes from the network. Bad data is turned away here with false, before
// AddIncoming, which asserts on an invalid record.
bool Kelto_Chat::ReceiveData(const u8* pucData, u32 uSize, bool bFromDedicatedHost, const Kelto_Lobby_Player* pxSender)
{
    if (!pucData || uSize > Kelto_Chat_TextData::kuSize)
        return false;
    Kelto_Chat_TextData xData;
    xData.Read(pucData, uSize);
    // The received size must match GetSize exactly, so cut or padded messages are refused. The
    // cast cannot overflow because uSize was limited to kuSize above.
    if (!xData.IsValid(static_cast<s32>(uSize)))
        return false;
    // Only the dedicated host this client is connected to speaks as the server; anyone else
    // speaks as the player its connection or address belongs to.
    if (!bFromDedicatedHost)
        xData.m_bFromServer = 0;
    if (pxSender)
        std::memcpy(xData.m_aucSender, pxSender->GetData().aucConnectIdentity, 8);
    AddIncoming(&xData);
    return true;
}

// Stores a copy of a valid message in the next slot, overwriting the oldest once the ring is full.
// Both received messages and the echo of sent ones come through here.
void Kelto_Chat::AddIncoming(const Kelto_Chat_TextData* pxData)
{
    KELTO_ASSERT(pxData, "pxData");
    KELTO_ASSERT(!pxData || pxData->IsValid(-1), "Received invalid chat text data - discarding");
    if (!s.bInitialised || !pxData || !pxData->IsValid(-1))
        return;
    s.iNewestSlot = (s.iNewestSlot + 1) % static_cast<s32>(KELTO_CHAT_NUM_INCOMING);
    // The slot keeps its own magic number from Initialise; it is not copied from the message.
    Kelto_Chat_TextData& rxSlot = s.paxIncoming[s.iNewestSlot];
    rxSlot.m_uUsedTextLength = pxData->m_uUsedTextLength;
    std::memcpy(rxSlot.m_aucSender, pxData->m_aucSender, sizeof(rxSlot.m_aucSender));
    rxSlot.m_ucChannel = pxData->m_ucChannel;
    rxSlot.m_bFromServer = pxData->m_bFromServer;
    std::memset(rxSlot.m_wszText, 0, sizeof(rxSlot.m_wszText));
    // One unit is held back so that the cleared array always ends in a null.
    const u32 uUnits = std::min(KELTO_CHAT_TEXT_LENGTH - 1, pxData->m_uUsedTextLength);
    if (uUnits > 0)
    {
        rxSlot.m_uChecksum = pxData->m_uChecksum;
        std::memcpy(rxSlot.m_wszText, pxData->m_wszText, 2 * uUnits);
    }
    else
        rxSlot.m_uChecksum = 0;
    std::memset(rxSlot.m_wszSenderName, 0, sizeof(rxSlot.m_wszSenderName));
    if (rxSlot.m_bFromServer)
    {
        const char16_t awcServer[] = u"SERVER";
        std::memcpy(rxSlot.m_wszSenderName, awcServer, sizeof(awcServer));
    }
    else
    {
        // The name comes from the lobby, so a sender who is not in it leaves the name empty and
        // the message is dropped below.
        const Kelto_Lobby_Player* pxPlayer = FindPlayer(SenderOf(rxSlot));
        KELTO_ASSERT(pxPlayer, "Couldn't find sender name");
        for (u32 u = 0; pxPlayer && u + 1 < KELTO_CHAT_NAME_LENGTH && pxPlayer->GetName()[u]; ++u)
            rxSlot.m_wszSenderName[u] = pxPlayer->GetName()[u];
    }
    if (rxSlot.m_wszSenderName[0])
    {
        s.uNumNewMessages = std::min(s.uNumNewMessages + 1, KELTO_CHAT_NUM_INCOMING);
        // The slot is already the newest one, so the callback can also reach it through
        // GetIncoming(0). The flag is raised afterwards, so clearing it inside the callback has no
        // lasting effect.
        if (s.pfnNewText)
            s.pfnNewText(&rxSlot);
        s.bNewTextAvailable = true;
    }
    else
    {
        KELTO_ASSERT(false, "Dropping message from player without name");
        rxSlot.Reset();
        // Gives the slot back, so the next message uses it again. From slot 0 this leaves -1: the
        // next AddIncoming computes (-1 + 1) % count = 0, and GetIncoming adds the slot count and
        // reads the last slot.
        s.iNewestSlot -= 1;
    }
}

// Must be called once the transport is done with the outgoing record, or no further text can be
// sent. The echo shows the sender their own message and has to come before Reset, which empties
// the record it copies from.
void Kelto_Chat::FinishSending(bool bEcho)
{
    if (!s.bSending)
        return;
    if (bEcho)
        AddIncoming(&s.xOutgoing);
    s.xOutgoing.Reset();
    s.bSending = false;
}

// Age 0 is the newest message. With the newest in slot 1, age 3 gives -2, which wraps to the
// second slot from the end. The result points into the ring, so it lasts only until that slot is
// reused or Shutdown frees the slots.
const Kelto_Chat_TextData* Kelto_Chat::GetIncoming(u32 uAge)
{
    if (!s.bInitialised || uAge >= KELTO_CHAT_NUM_INCOMING)
        return nullptr;
    s32 iSlot = s.iNewestSlot - static_cast<s32>(uAge);
    if (iSlot < 0)
        iSlot += KELTO_CHAT_NUM_INCOMING;
    const Kelto_Chat_TextData& rxSlot = s.paxIncoming[iSlot];
    return rxSlot.IsValid(-1) ? &rxSlot : nullptr;
}

bool Kelto_Chat::IsNewTextAvailable() { return s.bNewTextAvailable; }
void Kelto_Chat::ClearNewTextAvailable() { s.bNewTextAvailable = false; }
u32 Kelto_Chat::GetNumNewMessages() { return s.uNumNewMessages; }
bool Kelto_Chat::IsSending() { return s.bSending; }
Kelto_Chat_TextData& Kelto_Chat::GetOutgoing() { return s.xOutgoing; }

// ---------------------------------------------------------------------------
// Players and mute state

void Kelto_Chat::UpdateMuteFlags()
{
    u32 uFlags = 0;
    if (s.pxLobby)
    {
        struct Entry
        {
            s32 iClientID;
            u32 uIndex;
        };
        Entry axEntries[KELTO_LOBBY_MAX_PLAYERS];
        const u32 uNum = std::min(s.pxLobby->GetNumPlayers(), KELTO_LOBBY_MAX_PLAYERS);
        for (u32 u = 0; u < uNum; ++u)
            axEntries[u] = {static_cast<s32>(s.pxLobby->GetPlayer(u)->GetClientID()), u};
        // Runs every frame: a stable insertion sort of at most a lobby's players sorts in place,
        // where std::stable_sort would take a buffer from the allocator each time.
        for (u32 u = 1; u < uNum; ++u)
        {
            const Entry xEntry = axEntries[u];
            u32 uTo = u;
            for (; uTo > 0 && xEntry.iClientID < axEntries[uTo - 1].iClientID; --uTo)
                axEntries[uTo] = axEntries[uTo - 1];
            axEntries[uTo] = xEntry;
        }
        s32 iLocal = -1;
        for (u32 u = 0; u < uNum; ++u)
        {
            Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(axEntries[u].uIndex);
            // Remembers the local player's own place, which is the bit to test in another player's
            // flags to see whether that player has muted us.
            if (pxPlayer->IsLocal())
                iLocal = static_cast<s32>(u);
            Kelto_FriendsList* pxFriends = Kelto_FriendsList::GetInstance();
            // A blocked player counts as muted here, unlike in IsPlayerLocallyMuted, which looks
            // at the mute setting alone.
            if (pxPlayer->IsMuted() || (pxFriends && Kelto_FriendsList::IsPlayerBlocked(pxPlayer)))
                SetMuteBit(uFlags, static_cast<s32>(u));
        }
        s.iLocalMuteIndex = iLocal;
    }
    if (uFlags != s.xLocalStatus.uMuteFlags)
    {
        s.xLocalStatus.uMuteFlags = uFlags;
        Kelto_Lobby_System::OnChatStatusChanged();
    }
}

s32 Kelto_Chat::GetLocalMuteIndex() { return s.iLocalMuteIndex; }

bool Kelto_Chat::IsPlayerLocallyMuted(const Kelto_NetPlayerID& xID)
{
    const Kelto_Lobby_Player* pxPlayer = FindPlayer(xID);
    return pxPlayer && pxPlayer->IsMuted();
}

const Kelto_Chat_Status& Kelto_Chat::GetLocalChatStatus() { return s.xLocalStatus; }
// Tells nobody. If players are still muted, the next UpdateMuteFlags sees a difference, sets the
// bits again and reports it.
void Kelto_Chat::ResetLocalStatus() { s.xLocalStatus.uMuteFlags = 0; }

void Kelto_Chat::AddLobbyPlayer(const Kelto_Lobby_Player* pxPlayer)
{
    if (Platform() && pxPlayer)
        Platform()->AddPlayer(PlayerIDOf(pxPlayer->GetData()));
}

void Kelto_Chat::RemoveLobbyPlayer(const Kelto_Lobby_Player* pxPlayer)
{
    if (Platform() && pxPlayer)
        Platform()->RemovePlayer(PlayerIDOf(pxPlayer->GetData()));
}

// Shifting a 32-bit value by 32 or more is undefined, so an index outside 0 to 31 changes nothing.
// Index 3 sets 0x8.
void Kelto_Chat::SetMuteBit(u32& ruFlags, s32 iBitIndex)
{
    KELTO_ASSERT(iBitIndex >= 0 && iBitIndex < 32, "Flag is outside of the range of Kelto_Lobby_MuteFlags, consider increasing it.");
    if (iBitIndex >= 0 && iBitIndex < 32)
        ruFlags |= 1u << iBitIndex;
}

// With flags 0x0A this is true for indices 1 and 3. An index of -1, meaning unknown, gives false
// after the assert.
bool Kelto_Chat::TestMuteBit(u32 uFlags, s32 iBitIndex)
{
    KELTO_ASSERT(iBitIndex >= 0 && iBitIndex < 32, "Flag is outside of the range of Kelto_Lobby_MuteFlags, consider increasing it.");
    return iBitIndex >= 0 && iBitIndex < 32 && (uFlags & (1u << iBitIndex)) != 0;
}

// ---------------------------------------------------------------------------
// Console

namespace
{
bool Cmd_IsLocalPlayerTalking(bool bHelp)
{
    if (bHelp)
        return true;
    Kelto_NetPlayerID xID;
    const bool bTalking = Platform() && Kelto_NetUtilities::GetLocalPlayerID(&xID) && Platform()->IsPlayerTalking(xID);
    Kelto_CommandConsole::Printf("%s", bTalking ? "1" : "0");
    return true;
}

bool Cmd_IsLocalMicAttached(bool bHelp)
{
    if (bHelp)
        return true;
    Kelto_CommandConsole::Printf("%s", Platform() && Platform()->IsLocalMicAttached() ? "1" : "0");
    return true;
}

bool Cmd_GetLocalActiveChannel(unsigned uType, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "Gets the local player's active (i.e. outgoing) channel for chat. Argument "
                                           "must be supplied: 0 = Voice, 1 = Text.");
        if (bNoParameter)
            Kelto_CommandConsole::Printf("Channel for %s is %d", "Voice", (int)s.aucActiveChannel[0]);
        return true;
    }
    // The type comes from the console, so it is checked before it is used as an index; other
    // values print nothing.
    if (uType < KELTO_CHAT_NUM_TYPES)
        Kelto_CommandConsole::Printf("%d", (int)s.aucActiveChannel[uType]);
    return true;
}

bool Cmd_SendMessageOnActiveChannel(const char16_t* pwcText, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
        return true;
    f32 fWait = 0.0f;
    if (!Kelto_Chat::SendText(pwcText, fWait))
    {
        // A positive wait comes from the send interval, while SendText reports -1 for a message
        // that is still on its way.
        if (fWait > 0.0f)
            Kelto_CommandConsole::Printf("You must wait %.2f more seconds before sending", (double)fWait);
        else
            Kelto_CommandConsole::Printf("%s", "Still sending previous message");
    }
    return true;
}

bool PrintIncoming(unsigned uAge, bool bNoParameter, bool bHelp, bool bSender)
{
    if (bHelp || bNoParameter)
        return !bSender;
    const Kelto_Chat_TextData* pxData = Kelto_Chat::GetIncoming(uAge);
    if (!pxData)
        return false;
    Kelto_CommandConsole::Printf_Wide(u"%s", bSender ? pxData->m_wszSenderName : pxData->m_wszText);
    return true;
}

bool Cmd_GetMessageText(unsigned uAge, bool bNoParameter, bool bHelp)
{
    return PrintIncoming(uAge, bHelp, bNoParameter, false);
}

bool Cmd_GetMessageSender(unsigned uAge, bool bNoParameter, bool bHelp)
{
    return PrintIncoming(uAge, bHelp, bNoParameter, true);
}

bool Cmd_GetTextBlob(unsigned, bool bNoParameter, bool bHelp)
{
    if (!bHelp && !bNoParameter)
        KELTO_ASSERT(false, "Project needs to define KELTO_CHAT_USE_TEXT_BLOB");
    return false;
}

// Moves the text typed into the OutgoingMessage variable to the outgoing record and marks it for
// sending, without going through SendText. An empty text fails in Prepare, so nothing is marked.
bool Cmd_ConsumeMessage(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Sends the message in the outgoing buffer (if it is not empty)");
        return true;
    }
    if (!s.bInitialised)
        return true;
    std::memcpy(s.xOutgoing.m_wszText, s.awcConsoleOutgoing, sizeof(s.awcConsoleOutgoing));
    s.xOutgoing.m_wszText[KELTO_CHAT_TEXT_LENGTH - 1] = 0;
    if (s.xOutgoing.Prepare())
    {
        // The next SendText counts its interval from this message as well.
        s.uLastSendTime = NowMs();
        s.bHasSent = true;
        s.bSending = true;
    }
    return true;
}

bool Cmd_ClearMessage(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Clears the message from the outgoing buffer (if it is not being sent)");
        return true;
    }
    // While sending, the record is still being read by the transport, so neither buffer is
    // touched.
    if (!s.bSending)
    {
        s.xOutgoing.Reset();
        std::memset(s.awcConsoleOutgoing, 0, sizeof(s.awcConsoleOutgoing));
    }
    return true;
}

bool Cmd_IsNewTextAvailable(bool bHelp)
{
    if (!bHelp)
        Kelto_CommandConsole::Printf("%s", s.bNewTextAvailable ? "1" : "0");
    return true;
}

bool Cmd_ClearNewTextAvailable(bool bHelp)
{
    if (!bHelp)
        s.bNewTextAvailable = false;
    return true;
}
} // namespace

// The console is handed addresses of fields in s, which has static storage and so outlasts any
// Shutdown of chat.
void Kelto_Chat::RegisterCommands()
{
    Kelto_CommandConsole::AddCmd_Void(u"Network.Chat.IsLocalPlayerTalking", &Cmd_IsLocalPlayerTalking);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Chat.IsLocalMicAttached", &Cmd_IsLocalMicAttached);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Chat.GetLocalActiveChannel", &Cmd_GetLocalActiveChannel);
    Kelto_CommandConsole::AddVar_Bool(u"Network.Chat.ShowDebug", &s.bShowDebug);
    Kelto_CommandConsole::AddCmd_WString(u"Network.Chat.SendMessageOnActiveChannel", &Cmd_SendMessageOnActiveChannel);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Chat.GetMessageText", &Cmd_GetMessageText);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Chat.GetMessageSender", &Cmd_GetMessageSender);
    Kelto_CommandConsole::AddCmd_UInt(u"Network.Chat.GetTextBlob", &Cmd_GetTextBlob);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Chat.ConsumeMessage", &Cmd_ConsumeMessage);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Chat.ClearMessage", &Cmd_ClearMessage);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Chat.IsNewTextAvailable", &Cmd_IsNewTextAvailable);
    Kelto_CommandConsole::AddCmd_Void(u"Network.Chat.ClearNewTextAvailable", &Cmd_ClearNewTextAvailable);
    Kelto_CommandConsole::AddVar_String(u"Network.Chat.OutgoingMessage", s.awcConsoleOutgoing, KELTO_CHAT_TEXT_LENGTH);
    // Only chat itself may change this flag; setting it by hand would mark a record that was not
    // prepared.
    if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Bool(u"Network.Chat.IsSendingMessage", &s.bSending))
        pxVar->SetReadOnly();
}

void Kelto_Chat::PrintDebug()
{
    const u32 WHITE = 0xFFFFFFFF;
    const s32 iX = 5;
    s32 iLine = 8;
    // A UTF-16 unit needs at most 3 bytes in UTF-8, so these sizes hold any name or text of full
    // length.
    char szName[KELTO_CHAT_NAME_LENGTH * 3];
    char szText[KELTO_CHAT_TEXT_LENGTH * 3];
    for (u32 u = 0; s.pxLobby && u < s.pxLobby->GetNumPlayers(); ++u)
    {
        const Kelto_Lobby_Player* pxPlayer = s.pxLobby->GetPlayer(u);
        const Kelto_Chat_Status& xStatus = pxPlayer->GetData().xChatStatus;
        Kelto_StringUtil::WideToUTF8(pxPlayer->GetName(), szName, sizeof(szName));
        Kelto_NetPlayerID xID = PlayerIDOf(pxPlayer->GetData());
        // The longest result is 9 characters, 8 hex digits and the terminator, 18 in all.
        char szMute[24] = {};
        if (xStatus.uMuteFlags)
            std::snprintf(szMute, sizeof(szMute), "- Mute 0x%x", xStatus.uMuteFlags);
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "%d: %s - Team %d - GUID %d %s%s- Voice.CHs 0x%02x Text.CHs 0x%02x %s%s%s%s%s",
                               (int)pxPlayer->GetClientID(), szName, (int)pxPlayer->GetTeam(), (int)pxPlayer->GetGUID(),
                               pxPlayer->IsLocal() ? "- Local " : "",
                               pxPlayer->GetClientID() == s.pxLobby->GetHostClientID() ? "- Host " : "",
                               xStatus.ucVoiceChannelMask, xStatus.ucTextChannelMask,
                               pxPlayer->IsMuted() ? "- [Locally Muted] " : "",
                               s.iLocalMuteIndex >= 0 && s.iLocalMuteIndex < 32 && (xStatus.uMuteFlags & (1u << s.iLocalMuteIndex))
                                   ? "- [Muted Local Player] "
                                   : "",
                               xStatus.ucMicrophoneAttached ? "- [MIC] " : "",
                               Platform() && Platform()->IsPlayerTalking(xID) ? "- [Talking] " : "", szMute);
    }
    ++iLine;
    // Printed as a mask so that it lines up with the masks above: channel 2 shows as 0x04.
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Local Player Active Voice Channel: 0x%02x", 1u << s.aucActiveChannel[0]);
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Local Player Active Text Channel: 0x%02x", 1u << s.aucActiveChannel[1]);
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "Local Player Mute index: %d", (int)s.iLocalMuteIndex);
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "New Text Available: %s", s.bNewTextAvailable ? "[Yes]" : "[No]");
    ++iLine;
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "%s", "Outgoing Text Buffer");
    Kelto_StringUtil::WideToUTF8(s.xOutgoing.m_wszText, szText, sizeof(szText));
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "%s\n (%d/%d)", szText, (int)s.xOutgoing.m_uAvailableTextLength,
                           (int)s.xOutgoing.m_uUsedTextLength);
    ++iLine;
    Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "%s", "Incoming Text Buffer");
    // Lists the slots in storage order, not by age. The pointer is null while chat is not
    // initialised, and the list is then empty.
    for (u32 u = 0; s.paxIncoming && u < KELTO_CHAT_NUM_INCOMING; ++u)
    {
        const Kelto_Chat_TextData& rxSlot = s.paxIncoming[u];
        if (!rxSlot.IsValid(-1))
        {
            Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "%d/%d: [Empty]", (int)u, (int)KELTO_CHAT_NUM_INCOMING);
            continue;
        }
        Kelto_StringUtil::WideToUTF8(rxSlot.m_wszText, szText, sizeof(szText));
        Kelto_DebugText_Printf(iX, iLine++, WHITE, 0, "%d/%d: %s\n (%d/%d) %s", (int)u, (int)KELTO_CHAT_NUM_INCOMING, szText,
                               (int)rxSlot.m_uAvailableTextLength, (int)rxSlot.m_uUsedTextLength,
                               (s32)u == s.iNewestSlot ? "<- Last Entry" : "");
    }
}
