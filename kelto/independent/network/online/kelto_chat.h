#ifndef KELTO_CHAT_H
#define KELTO_CHAT_H

// In-lobby chat: the local player's channels and mute flags, one outgoing
// text that the platform sends, a ring of the five newest incoming texts and
// a send limit of one message a second. The platform object (an online API)
// carries the text and does all voice work.

#include "kelto/independent/network/kelto_netaddress.h"
#include "kelto/independent/network/online/api/kelto_onlineapi.h"
#include "kelto/independent/network/online/kelto_lobbymessages.h"

class Kelto_Lobby;
class Kelto_Lobby_Player;
struct Kelto_NetPlayerID;

constexpr u32 KELTO_CHAT_NUM_TYPES = 2; // 0 voice, 1 text; 3 means both
constexpr u32 KELTO_CHAT_BOTH_TYPES = 3;
constexpr u32 KELTO_CHAT_MAX_CHANNELS = 8;
constexpr u32 KELTO_CHAT_NUM_INCOMING = 5;
constexpr u32 KELTO_CHAT_TEXT_LENGTH = 100;
constexpr u32 KELTO_CHAT_NAME_LENGTH = 32;
constexpr u32 KELTO_CHAT_MAGIC_NUMBER = 0xF010;
constexpr u32 KELTO_CHAT_SEND_INTERVAL_MS = 1000;

// One chat message as it travels (the first GetSize bytes) and as it is kept.
struct Kelto_Chat_TextData
{
    static constexpr u32 kuSize = 296;
    static constexpr u32 kuHeaderSize = 26;
    u32 m_uMagicNumber = 0;
    u32 m_uChecksum = 0;
    u32 m_uAvailableTextLength = KELTO_CHAT_TEXT_LENGTH;
    u32 m_uUsedTextLength = 0;
    u8 m_aucSender[8] = {};
    u8 m_ucChannel = 0;
    u8 m_bFromServer = 0;
    char16_t m_wszText[KELTO_CHAT_TEXT_LENGTH] = {};
    char16_t m_wszSenderName[KELTO_CHAT_NAME_LENGTH] = {};

    // A fresh record under the magic number now in force.
    void Initialise();
    // Empties the text; the sender stays.
    void Reset();
    u32 GetSize() const;
    u32 ComputeChecksum() const;
    // iSize -1: no size to check.
    bool IsValid(s32 iSize) const;
    // Fills the from-server flag, used length, checksum and channel; whether the result is valid.
    bool Prepare();
    // Copies the text (at most 99 units and a terminator) and prepares it on that channel.
    void SetText(const char16_t* pwcText, u8 ucChannel);

    void Write(u8* pucOut) const;
    // Reads at most uSize bytes (the rest stays empty); the text always ends in a terminator.
    void Read(const u8* pucIn, u32 uSize);
};

class Kelto_Chat : public Kelto_OnlineAPI<Kelto_Chat>
{
public:
    typedef void (*NewTextCallback)(const Kelto_Chat_TextData* pxData);

    // The platform's part.
    virtual void PlatformInitialise() = 0;
    virtual void PlatformShutdown() = 0;
    virtual void PlatformUpdate() = 0;
    virtual void AddPlayer(const Kelto_NetPlayerID& xID) = 0;
    virtual void RemovePlayer(const Kelto_NetPlayerID& xID) = 0;
    virtual bool IsPlayerTalking(const Kelto_NetPlayerID& xID) = 0;
    virtual bool IsLocalMicAttached() = 0;

    static void Initialise();
    static void Shutdown();
    static void Update();
    static void Reset();
    static bool IsInitialised();
    static void SetLobby(Kelto_Lobby* pxLobby);
    static Kelto_Lobby* GetLobby();
    static void ClearIncoming();
    static void SetNewTextCallback(NewTextCallback pfn);
    static void SetMagicNumber(u32 uMagicNumber);
    static u32 GetMagicNumber();

    static bool AddChannel(u32 eType, u8 ucChannel);
    static bool RemoveChannel(u32 eType, u8 ucChannel);
    static void SetActiveChannel(u32 eType, u8 ucChannel);
    static u8 GetChannels(u32 eType);
    static u8 GetActiveChannel(u32 eType);
    static bool SetPlayerChannels(u32 eType, u32 uPlayerGUID, u8 ucMask);

    static bool SendText(const char16_t* pwcText, f32& rfWaitSeconds);
    static bool SendTextOnChannel(u8 ucChannel, const char16_t* pwcText, f32& rfWaitSeconds);
    // A record from the network. bFromDedicatedHost: it came from the dedicated server this
    // client is connected to, the only sender whose from-server flag counts. The sender,
    // when known (the host knows the connection, a datagram its source), replaces the
    // declared one; null leaves the record's sender as it is.
    static bool ReceiveData(const u8* pucData, u32 uSize, bool bFromDedicatedHost, const Kelto_Lobby_Player* pxSender);
    static void AddIncoming(const Kelto_Chat_TextData* pxData);
    static void FinishSending(bool bEcho);
    static const Kelto_Chat_TextData* GetIncoming(u32 uAge);
    static bool IsNewTextAvailable();
    static void ClearNewTextAvailable();
    static u32 GetNumNewMessages();
    static bool IsSending();
    static Kelto_Chat_TextData& GetOutgoing();

    static void UpdateMuteFlags();
    static s32 GetLocalMuteIndex();
    static bool IsPlayerLocallyMuted(const Kelto_NetPlayerID& xID);
    static const Kelto_Chat_Status& GetLocalChatStatus();
    // The local status of a new lobby: no channels muted, nothing muted.
    static void ResetLocalStatus();
    static void AddLobbyPlayer(const Kelto_Lobby_Player* pxPlayer);
    static void RemoveLobbyPlayer(const Kelto_Lobby_Player* pxPlayer);

    // Mute masks: bit i is the player at mute position i (0..31).
    static void SetMuteBit(u32& ruFlags, s32 iBitIndex);
    static bool TestMuteBit(u32 uFlags, s32 iBitIndex);

    static void RegisterCommands();
    static void PrintDebug();
};

#endif
