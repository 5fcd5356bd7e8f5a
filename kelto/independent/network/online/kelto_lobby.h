#ifndef KELTO_LOBBY_H
#define KELTO_LOBBY_H

// One lobby as the host and every client hold it: the replicated lobby data,
// the players (each with its replicated record) and the teams. It does no
// networking; the lobby system sends its records.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/network/online/kelto_lobby_hostscore.h"
#include "kelto/independent/network/online/kelto_lobbymessages.h"

class Kelto_Lobby;

class Kelto_Lobby_Team
{
public:
    explicit Kelto_Lobby_Team(u32 uMaxPlayers = KELTO_LOBBY_MAX_PLAYERS);
    ~Kelto_Lobby_Team();
    Kelto_Lobby_Team(const Kelto_Lobby_Team&) = delete;
    Kelto_Lobby_Team& operator=(const Kelto_Lobby_Team&) = delete;

    const char16_t* GetName() const { return m_pwcName; }
    void SetName(const char16_t* pwcName) { m_pwcName = pwcName; }
    u32 GetNumPlayers() const { return m_uNumPlayersInTeam; }
    u32 GetPlayerIndex(u32 uTeamPlayerIndex) const;
    void AddPlayerIndex(u32 uIndex);
    // Closes the gap; false when the index is not listed.
    bool RemovePlayerIndex(u32 uIndex);
    // Every listed index above the removed one drops by one.
    void OnPlayerIndexRemoved(u32 uIndex);

private:
    const char16_t* m_pwcName;
    u32 m_uMaxPlayers;
    u32* m_puPlayerIndices;
    u32 m_uNumPlayersInTeam = 0;
};

class Kelto_Lobby_Player
{
public:
    enum
    {
        FLAG_LOCAL = 1 << 0,
        FLAG_STATUS_CHANGED = 1 << 1,
        FLAG_NEW = 1 << 2,
        FLAG_MUTED = 1 << 3,
    };

    Kelto_Lobby_Player() = default;
    virtual ~Kelto_Lobby_Player() = default;
    virtual void OnDataUpdated() {}
    virtual void PlatformHook(void* pArgument) { (void)pArgument; }
    virtual u32 QueryNATType() { return 0; }

    void SetLobby(Kelto_Lobby* pxLobby) { m_pxLobby = pxLobby; }
    Kelto_Lobby* GetLobby() const { return m_pxLobby; }

    void SetData(const Kelto_Lobby_PlayerData* pxData);
    const Kelto_Lobby_PlayerData& GetData() const { return m_xData; }
    void ApplyClientStatus(const Kelto_Lobby_ClientStatus* pxStatus);
    void ApplyPlayerStatus(const Kelto_Lobby_PlayerStatus* pxStatus);
    void BuildPlayerStatus(Kelto_Lobby_PlayerStatus* pxStatus) const;

    const char16_t* GetName() const { return m_xData.awcName; }
    u32 GetClientID() const { return m_xData.uClientID; }
    u32 GetGUID() const { return m_xData.uGUID; }
    u8 GetTeam() const { return m_xData.ucTeam; }
    s8 GetHostScore() const { return m_xData.cHostScore; }
    f32 GetJoinTimer() const { return m_fJoinTimer; }
    u32 GetLastUpdateTime() const { return m_uLastUpdateTime; }
    u16 GetPing() const { return m_usPing; }
    bool IsLocal() const { return (m_uFlags & FLAG_LOCAL) != 0; }
    bool IsStatusChanged() const { return (m_uFlags & FLAG_STATUS_CHANGED) != 0; }
    bool IsNew() const { return (m_uFlags & FLAG_NEW) != 0; }
    bool IsMuted() const { return (m_uFlags & FLAG_MUTED) != 0; }
    bool IsReady() const;

    void SetGUID(u32 uGUID);
    void SetGUIDAssigned(u8 ucAssigned);
    void SetReady(u8 ucReady);
    void SetInGame(u8 ucInGame);
    void SetRegistered(u8 ucRegistered);
    // Teams above the last one are refused; 4 is "no team".
    void SetTeam(u8 ucTeam);
    void SetChatStatus(const Kelto_Chat_Status& xStatus);
    void SetHostScore(s8 cScore);
    void SetReservedSlots(u8 ucSlots);
    void SetProjectClientData(const u8* pucData);
    void SetProjectServerData(const u8* pucData);

    void SetClientID(u32 uClientID);
    void SetJoinTimer(f32 fSeconds) { m_fJoinTimer = fSeconds; }
    void SetPing(u16 usPing) { m_usPing = usPing; }
    void SetNATType(u32 uType) { m_uNATType = uType; }
    u32 GetNATType();
    void SetMuted(bool bMuted);
    void ClearStatusChanged() { m_uFlags &= ~FLAG_STATUS_CHANGED; }
    void ClearNew() { m_uFlags &= ~FLAG_NEW; }
    void ResetGUIDAssigned() { m_xData.ucGUIDAssigned = 0; }
    // A new match's GUIDs start again at the first: the last match's is nobody's now.
    void ForgetGUID()
    {
        m_xData.ucGUIDAssigned = 0;
        m_xData.uGUID = KELTO_GUID_UNREGISTERED;
    }
    // Whether this member holds the game player uGUID: its machine was given it in this match.
    bool HoldsGUID(u32 uGUID) const { return m_xData.ucGUIDAssigned != 0 && m_xData.uGUID == uGUID; }

    bool IsBetterHost(const Kelto_Lobby_Player* pxOther) const;
    bool HasBestHostScore() const;
    // One line of the debug player list.
    void Print(s32 iX, s32& iLine) const;
    // The line that Print shows.
    void FormatLine(char* szOut, u32 uSize) const;

protected:
    // The platform's fields of the record (its part of the connect identity).
    Kelto_Lobby_PlayerData& GetMutableData() { return m_xData; }

private:
    void MarkStatusChanged() { m_uFlags |= FLAG_STATUS_CHANGED; }

    Kelto_Lobby_PlayerData m_xData;
    Kelto_Lobby* m_pxLobby = nullptr;
    f32 m_fJoinTimer = 0.0f;
    u32 m_uLastUpdateTime = 0;
    u32 m_uFlags = 0;
    u16 m_usPing = 0xFFFF;
    u32 m_uNATType = 0;
};

class Kelto_Lobby
{
public:
    Kelto_Lobby(u32 uMaxPlayers, u32 uPrivateSlots, const Kelto_Lobby_Attributes& xAttributes,
                u8 ucAllowJoinInProgress, Kelto_Lobby_HostScoreItem* const* ppxHostScoreItems = nullptr);
    virtual ~Kelto_Lobby();
    Kelto_Lobby(const Kelto_Lobby&) = delete;
    Kelto_Lobby& operator=(const Kelto_Lobby&) = delete;

    virtual Kelto_Lobby_Player* CreatePlayer() = 0;
    virtual bool AcceptPlayer(Kelto_Lobby_Player* pxPlayer) = 0;
    virtual void OnPlayerRemoved(Kelto_Lobby_Player* pxPlayer, u32 uReason) = 0;
    virtual void OnLobbyCreated() = 0;
    virtual void PushAttributes() = 0;

    void InitialisePlayers();
    void PreDestruction();

    Kelto_Lobby_Player* AddPlayer(const Kelto_Lobby_PlayerData& xData);
    bool RemovePlayer(u32 uClientID, u32 uReason);
    bool RemovePlayerByIndex(u32 uIndex, u32 uReason);
    // While a removal's event is raised, the reason it was given (a lobby socket reason); else 0.
    u32 GetRemovalReason() const { return m_uRemovalReason; }
    void UpdatePlayerStatus(const Kelto_Lobby_PlayerStatus* pxStatus);

    u32 GetNumPlayers() const { return m_uNumPlayers; }
    u8 GetMaxPlayers() const { return m_xData.m_ucMaxPlayers; }
    Kelto_Lobby_Player* GetPlayer(u32 uIndex) const;
    const char16_t* GetPlayerName(u32 uIndex) const;

    Kelto_Lobby_Player* FindPlayerByClientID(u32 uClientID) const;
    bool FindPlayerIndexByClientID(u32 uClientID, u32* puIndex) const;
    Kelto_Lobby_Player* FindPlayerByGUID(u32 uGUID) const;
    // The player whose connect identity starts with the same network player ID.
    Kelto_Lobby_Player* FindPlayerByPlayerID(const u8* pucIdentity) const;
    Kelto_Lobby_Player* FindLocalPlayer() const;
    Kelto_Lobby_Player* FindHostPlayer() const;
    // The player every machine picks as the next host: the highest host-score
    // band, ties to the lower client ID.
    Kelto_Lobby_Player* GetBestHostCandidate() const;

    u32 GetNumReservedSlots() const;
    u32 GetNumFreeSlots() const;
    void ClearClientIDs();
    void RemovePlayersWithoutClientID();
    // A game carried over from a lost host keeps its GUIDs (its players come back with them);
    // a new match forgets them.
    void ResetGUIDAssigned(bool bForgetGUIDs = false);
    // The member that holds the game player uGUID in this match, if any.
    Kelto_Lobby_Player* FindPlayerHoldingGUID(u32 uGUID) const;
    bool AreClientsReady() const;

    u8 GetNumTeams() const { return m_xData.ucNumTeams; }
    void SetNumTeams(u8 ucNumTeams);
    u32 GetNumPlayersForTeam(u8 ucTeam) const;
    u32 GetTeamPlayerIndex(u8 ucTeam, u32 uIndexInTeam) const;
    Kelto_Lobby_Player* GetTeamPlayer(u8 ucTeam, u32 uIndexInTeam) const;
    const char16_t* GetTeamName(u8 ucTeam) const;
    void SetTeamName(u8 ucTeam, const char16_t* pwcName);
    u32 GetMaxTeamSize() const;
    // Moves a player's index between team lists (teams 0..3; 4 has no list).
    bool MovePlayerTeam(u32 uPlayerIndex, u8 ucOldTeam, u8 ucNewTeam);

    u8 GetGameState() const { return m_xData.ucGameState; }
    void SetGameState(u8 ucState);
    u32 GetHostClientID() const { return m_xData.uHostClientID; }
    void SetHostClientID(u32 uClientID);
    bool SetMaxPlayers(u32 uMaxPlayers);
    u8 GetPrivateSlots() const { return m_xData.ucPrivateSlots; }
    bool GetAllowJoinInProgress() const { return m_xData.ucAllowJoinInProgress != 0; }
    void SetAttributes(const Kelto_Lobby_Attributes& xAttributes);
    const Kelto_Lobby_Attributes& GetAttributes() const { return m_xData.xAttributes; }
    bool IsAttributesChanged() const { return m_ucAttributesChanged != 0; }
    void OnAttributesPushed(u64 uTicks);
    u64 GetAttributesPushTime() const { return m_uAttributesPushTime; }
    bool IsAutomatch() const { return (m_xData.ucAutomatch & 0x80) != 0; }
    void SetAutomatch(bool bAutomatch);
    u8 GetAutomatchOpenSlots() const { return m_xData.ucAutomatch & 0x7F; }
    void SetAutomatchOpenSlots(u8 ucSlots);
    void IncrementRound();
    u8 GetRound() const { return m_xData.ucRound; }
    void SetPlatformHandle(u32 uHandle);

    const Kelto_Lobby_Data& GetData() const { return m_xData; }
    void ApplyLobbyData(const Kelto_Lobby_Data& xData);
    bool IsDataChanged() const { return m_ucDataChanged != 0; }
    void ClearDataChanged() { m_ucDataChanged = 0; }

    Kelto_Lobby_HostScoreCalculator& GetHostScoreCalculator() { return m_xHostScore; }

    void BuildTeamsChanged(Kelto_Lobby_TeamsChanged* pxOut) const;
    void ApplyTeamsChanged(const Kelto_Lobby_TeamsChanged* pxTeams);

private:
    void SetDataChanged() { m_ucDataChanged = 1; }

    Kelto_Lobby_HostScoreCalculator m_xHostScore;
    Kelto_Lobby_Data m_xData;
    u32 m_uNumPlayers = 0;
    Kelto_Lobby_Player* m_apxPlayers[KELTO_LOBBY_MAX_PLAYERS] = {};
    Kelto_Lobby_Team m_axTeams[KELTO_LOBBY_MAX_TEAMS];
    u8 m_ucDataChanged = 0;
    u8 m_ucAttributesChanged = 0;
    u64 m_uAttributesPushTime = 0;
    u32 m_uRemovalReason = 0;
};

#endif
