#ifndef KELTO_NETLINKMANAGER_H
#define KELTO_NETLINKMANAGER_H

// The net link: the process's one connection to an online back end, brought
// up at a basic level (single-player services) and then a full level
// (lobby, chat). The statics walk the link's state machine once a frame; the
// platform work is done by the one implementation object of the current
// online API set.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

enum
{
    KELTO_NETLINK_INTERNET = 0,
    KELTO_NETLINK_LAN = 1,
    KELTO_NETLINK_ADHOC = 2,
    KELTO_NETLINK_DIRECT = 3,
    KELTO_NETLINK_INTERNET_BASIC = 4,
    KELTO_NETLINK_NUM_TYPES = 5,
};

enum
{
    KELTO_NETLINK_BASIC = 0,
    KELTO_NETLINK_FULL = 1,
};

enum
{
    KELTO_NETLINK_DISCONNECTED = 0,
    KELTO_NETLINK_CONNECTING = 1,
    KELTO_NETLINK_CONNECTED = 2,
    KELTO_NETLINK_DISCONNECTING = 4,
    KELTO_NETLINK_FETCHING_ONLINE_DATA = 5,
};

enum
{
    KELTO_NETLINK_ERROR_NONE = 0,
    KELTO_NETLINK_ERROR_DROPPED_GENERIC = 0x200,
    KELTO_NETLINK_ERROR_DROPPED_DUPLICATE_LOGON = 0x201,
    KELTO_NETLINK_ERROR_DROPPED_SIGNED_OUT = 0x202,
    KELTO_NETLINK_ERROR_FAILED_GENERIC = 0x400,
    KELTO_NETLINK_ERROR_FAILED_PARENTAL_CONTROL = 0x401,
    KELTO_NETLINK_ERROR_FAILED_NOT_SIGNED_IN = 0x402,
};

class Kelto_NetLinkManager : public Kelto_OnlineAPI<Kelto_NetLinkManager>
{
public:
    // The implementation's operations.
    virtual void UpdateConnecting() = 0;
    virtual void UpdateDisconnecting() = 0;
    virtual void UpdateConnected() = 0;
    // 0 when started, else a failure code (an error with bit 0x400).
    virtual u32 StartConnecting() = 0;
    virtual void StartDisconnecting() = 0;
    virtual bool IsExpectingReplyImpl() = 0;

    // Life cycle.
    static void Initialise();
    static void Shutdown();
    static void Update();

    // Commands.
    static bool Connect(s32 iType);
    static bool Disconnect();
    static bool ResetError();
    static bool DropConnection(u32 eDropError, u32 eLevel);
    static void SetInvitationPending(s32 iType);
    static void ClearInvitationPending();
    static void SetReply(u32 uReply);
    static u32 GetReply();
    static void SetUploadSpeed(u32 uBitsPerSecond);
    static void SetDownloadSpeed(u32 uBitsPerSecond);
    static u32 GetUploadSpeed();
    static u32 GetDownloadSpeed();

    // Reports of the implementation object.
    static void ConnectionFinished(bool bSuccess, u32 eFailureStatus);
    static void DisconnectionFinished();

    // Queries.
    static bool IsDisconnected();
    static bool IsConnecting();
    static bool IsDisconnecting();
    static bool IsConnected(u32 eLevel);
    static u32 GetStatus();
    static s32 GetType();
    static u32 GetLevel();
    static u32 GetError();
    static u32 GetTargetLevel();
    static u32 GetLastTargetLevel();
    static bool UsesLobby();
    static bool HasDroppedError();
    static bool HasFailedError();
    static bool HasInvitationPending();
    static s32 GetInvitationPending();
    static bool IsProcessingInvitation();
    // The game's answer: whether it is in a place that can act on an invitation.
    static bool Project_IsProcessingInvitation();
    static bool IsExpectingReply();

    static u32 GetTargetLevelForType(s32 iType);
    static bool TypeUsesLobby(s32 iType);
    static const char* GetTypeName(s32 iType);
    static const char* GetLevelName(u32 uLevel);
    static const char* GetStatusName(const u32* puStatus = nullptr);
    static const char* GetErrorName(const u32* puError = nullptr);

    // Back to the state of a fresh process (tests).
    static void ResetForTest();

private:
    static bool FailConnection(u32 eFailureStatus);
    static void BeginDisconnecting();
    static void DestroyAPIs();
};

#endif
