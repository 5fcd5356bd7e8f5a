#ifndef KELTO_PC_STEAMWORKSLOBBY_H
#define KELTO_PC_STEAMWORKSLOBBY_H

// One game-platform matchmaking lobby this client created or joined. A
// process-wide list (newest first) holds any number of them, each known to its
// caller by a handle that is never reused. A running lobby keeps one real peer
// reference for every member it has seen enter, so that peer traffic can flow
// between members, and drops it when the member leaves or the lobby goes.
// Client mode, main thread only; the platform's answers arrive in its callback
// pump.

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkssearch.h"

class Kelto_PC_SteamworksLobby
{
public:
    enum State : u32
    {
        STATE_IDLE = 0,
        STATE_CREATING = 1,
        STATE_JOINING = 2,
        STATE_FAILED = 3,
        STATE_RUNNING = 4,
    };

    static s32 CreateLobby(const Kelto_List<Kelto_PC_SteamworksLobbyData*>* pxEntries, bool bFriendsOnly,
                           s32 iMaxMembers);
    static s32 JoinLobby(u64 uLobbySteamID, const Kelto_String* pxKeys, u32 uCount);
    static void DestroyLobby(s32 iHandle);
    static Kelto_PC_SteamworksLobby* FindLobby(s32 iHandle);
    static Kelto_PC_SteamworksLobby* FindLobbyBySteamID(u64 uLobbySteamID);
    static Kelto_PC_SteamworksLobby* FindLobbyBySteamID(u32 uLow, u32 uHigh);
    static u32 GetNumLobbies();

    bool IsRunning() const { return m_eState == STATE_RUNNING; }
    u64 GetSteamID() const;
    u64 GetSteamID64() const { return GetSteamID(); }
    u64 GetOwner() const;
    bool IsOwner() const;
    void SetHostInfo();
    bool SetData(u32 uKeyHash, const char* szFormat, ...);
    void WriteAllData(const Kelto_List<Kelto_PC_SteamworksLobbyData*>& rxEntries);
    void ReadAllData();
    void SetGameServer(u64 uServerSteamID, u32 uServerIPv4, u16 usPort);
    bool SetMemberLimit(s32 iMaxMembers);
    s32 GetMemberLimit() const;
    bool SetOwner(u64 uNewOwner);
    bool SetJoinable(bool bJoinable);

    u32 GetState() const { return m_eState; }
    u32 GetEnterResponse() const { return m_uEnterResponse; }
    s32 GetHandle() const { return m_iHandle; }
    const Kelto_List<Kelto_PC_SteamworksLobbyData*>& GetEntries() const { return m_xEntries; }

    // The handlers the platform's answers reach.
    void OnLobbyCreated(s32 iResult, u64 uLobbySteamID);
    void OnLobbyEntered(u64 uLobbySteamID, u32 uPermissions, bool bLocked, u32 uEnterResponse);
    void OnLobbyChatUpdate(u64 uLobbySteamID, u64 uChangedUser, u64 uMakingChange, u32 uChangeFlags);

    ~Kelto_PC_SteamworksLobby();
    Kelto_PC_SteamworksLobby(const Kelto_PC_SteamworksLobby&) = delete;
    Kelto_PC_SteamworksLobby& operator=(const Kelto_PC_SteamworksLobby&) = delete;

    // A platform notification bound to one lobby record.
    template <class T> class Handler final : public Kelto_PC_SteamworksCallbackCore
    {
    public:
        typedef void (*Function)(Kelto_PC_SteamworksLobby* pxLobby, T* pxParam);
        Handler(Kelto_PC_SteamworksLobby* pxLobby, Function pfFunction)
            : Kelto_PC_SteamworksCallbackCore(T::kiCallbackID), m_pxLobby(pxLobby), m_pfFunction(pfFunction)
        {
        }
        int GetCallbackSizeBytes() override { return (int)sizeof(T); }

    private:
        void CallHandler(void* pvParam) override
        {
            if (pvParam)
                m_pfFunction(m_pxLobby, static_cast<T*>(pvParam));
        }
        Kelto_PC_SteamworksLobby* m_pxLobby;
        Function m_pfFunction;
    };

private:
    Kelto_PC_SteamworksLobby();
    static Kelto_PC_SteamworksLobby* MakeRecord();
    void FreeEntries();

    u64 m_uLobbySteamID = 0;
    u32 m_eState = STATE_IDLE;
    u32 m_uEnterResponse = 1;
    Kelto_List<Kelto_PC_SteamworksLobbyData*> m_xEntries;
    Handler<Kelto_PC_SteamLobbyCreated> m_xCreatedResult;
    Handler<Kelto_PC_SteamLobbyEnter> m_xEnteredResult;
    Handler<Kelto_PC_SteamLobbyChatUpdate> m_xMemberChangeCallback;
    s32 m_iHandle = 0;
    u32 m_uEntryFrame = 0;
};

#endif
