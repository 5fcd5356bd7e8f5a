#ifndef TALMOR_PLAYERINFO_H
#define TALMOR_PLAYERINFO_H

// Every player of a match, local or remote, has one player info: a server
// entity and a mirror on every machine, both carrying the player's own GUID.
// It is what stays of a player while actors come and go: an actor controller
// whose puppet is the player's current actor, the way to the player's
// statistics record, team and slot, and the address through which the server
// relays player-directed messages to the actor, the mirrors or the machine.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/actorcontroller/kelto_actorcontroller.h"
#include "project/talmor/game/independent/network/talmor_server.h"

class Talmor_PlayerInfo_Stats;

static const u16 TALMOR_ENTITYCLASS_PLAYERINFO = 32778;

// A HUD icon: the texture's name hash and the rectangle's corners (left, top, right,
// bottom) in texture coordinates.
struct Talmor_IconRect
{
    u32 m_uTextureId = 0;
    f32 m_afRect[4] = {};
};

// Client update (152), 8 bytes: the puppet GUID and three flags.
struct Talmor_Msg_PlayerInfo_ClientUpdate
{
    static const u32 SIZE = 8;
    enum : u32
    {
        FLAG_CAN_REQUEST_ACTOR = 1,
        FLAG_HAS_PAUSE_CONTROL = 2,
        FLAG_CHECKPOINT_SAVE_EXISTS = 4,
    };
    u32 m_uPuppetGuid = 999;
    u32 m_uPlayerInfoFlags = 0;

    void Write(Kelto_Message& rxMessage) const;
    // False when the message is too short.
    bool Read(const Kelto_Message& rxMessage);
    // The field hook of the class registry: the replication description of (152, 32778).
    static bool RegisterFields(u16 usMessageID, u16 usClassification);
};

// Client create (153), 80 bytes: the update, the name, team and slot.
struct Talmor_Msg_PlayerInfo_ClientCreate
{
    static const u32 SIZE = 80;
    static const u32 NAME_LENGTH = 32;
    static const u32 NAME_OFFSET = 8;
    static const u32 TEAM_OFFSET = 72;
    static const u32 SLOT_OFFSET = 76;
    Talmor_Msg_PlayerInfo_ClientUpdate m_xUpdate;
    Kelto_UnicodeChar m_wszName[NAME_LENGTH] = {};
    s32 m_iTeam = 4;
    s32 m_iPlayerSlot = 2;

    void Write(Kelto_Message& rxMessage) const;
    // False when the message is too short; the name is read only within its 32 units
    // and always ends within them.
    bool Read(const Kelto_Message& rxMessage);
};

// Where the server player info relays a message.
struct Talmor_PlayerInfo_Relay
{
    u32 m_uTo;
    u32 m_uFrom;
    bool m_bGuaranteed;
};

class Talmor_ServerEntity_PlayerInfo : public Kelto_ServerEntity_ActorController
{
public:
    static const u32 CHUNK_VERSION = 3;
    // The apply-to-actor flag of a forced state.
    static const u32 FORCE_STATE_ACTOR_FLAG_OFFSET = 12;

    Talmor_ServerEntity_PlayerInfo(u16 usClassification, u32 uGuid, Talmor_PlayerInfo_Stats& rxStats, bool bIsBot);
    ~Talmor_ServerEntity_PlayerInfo() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    void Update() override {}
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool HasClientCreateMessage() override { return true; }
    // The create message to one machine's player (999: every machine).
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    // Fills and sends the client update; the replication sends only what changed.
    void SendClientUpdate() override;
    void ChangePuppetGuid(u32 uGuid) override;
    bool IsMessageForPuppet(const Kelto_Message* pxMessage) override;

    // Where a message is relayed; false when it is not one this entity relays, or when it
    // may come only from the server machine and did not.
    bool GetRelay(const Kelto_Message& rxMessage, Talmor_PlayerInfo_Relay& rxRelay) const;
    // Sends a relayed match start to its player's remote machine with the server as its sender;
    // false (nothing sent) when the player plays on no remote machine, for the relay to take.
    bool SendMatchStartFromServer(const Kelto_Message& rxMessage) const;
    // Sends a relayed environment hit to its player's remote machine in its shooter's name (the
    // message's own sender); false (nothing sent) for any other message, or when the player plays on
    // no remote machine, for the relay to take.
    bool SendImpactInShootersName(const Kelto_Message& rxMessage) const;
    void FillCreateData(Talmor_Msg_PlayerInfo_ClientCreate& rxData) const;
    void FillUpdateData(Talmor_Msg_PlayerInfo_ClientUpdate& rxData) const;

    Talmor_PlayerInfo_Stats& GetStats() const { return m_rxStats; }
    void SetPlayerSlot(s32 iSlot);
    s32 GetPlayerSlot() const;
    void SetTeam(s32 iTeam);
    s32 GetTeam() const;
    bool IsBot() const { return m_bIsBot; }
    bool CanRequestActor() const { return m_bCanRequestActor; }
    void SetCanRequestActor(bool bCan) { m_bCanRequestActor = bCan; }
    bool HasPauseControl() const { return m_bHasPauseControl; }
    void SetHasPauseControl(bool bHas) { m_bHasPauseControl = bHas; }
    bool IsUnpauseRequested() const { return m_bUnpauseRequested; }
    void SetUnpauseRequested(bool bRequested) { m_bUnpauseRequested = bRequested; }
    // The loadout the player confirmed; empty and unconfirmed until then.
    const Talmor_Loadout& GetLoadout() const { return m_xLoadout; }
    void SetLoadout(const Talmor_Loadout& rxLoadout) { m_xLoadout = rxLoadout; }
    // Null while no actor is found.
    Kelto_Entity_Server* GetActor() const;
    bool HasLivingActor() const;

    // Creation entry points: the player's own (with its statistics record) and the class
    // registry's (finds or makes the record). Null when nothing could be created.
    static Talmor_ServerEntity_PlayerInfo* Create(u32 uGuid, Talmor_PlayerInfo_Stats& rxStats, bool bIsBot);
    static Kelto_Entity_Server* CreateFromGuid(u32 uGuid);
    // The slot a joining player gets: its lobby member's slot when that is 0 or 1,
    // otherwise GUID & 1. Pass 2 when there is no member.
    static s32 ChoosePlayerSlot(u32 uGuid, s32 iLobbySlot);
    // As ChoosePlayerSlot, but a slot that another server player info holds goes to the
    // lowest free one instead (the slot stays when every slot is held).
    static s32 ChooseFreePlayerSlot(u32 uGuid, s32 iLobbySlot);
    // True when no server player info other than uGuid's holds the slot (one on its way out included).
    static bool IsPlayerSlotFree(u32 uGuid, s32 iSlot);

    static Talmor_ServerEntity_PlayerInfo* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>& GetList();
    static void AllowAllActorRequests();
    // A player or a player's current actor; never 999.
    static bool IsPlayerGuid(u32 uGuid);
    // Every player's statistics record takes the current level's name.
    static void ResetAllLevelNames();

private:
    Talmor_PlayerInfo_Stats& m_rxStats;
    Talmor_Loadout m_xLoadout;
    bool m_bCanRequestActor;
    bool m_bIsBot;
    bool m_bHasPauseControl;
    bool m_bUnpauseRequested;
};

// The server's messaging over the server player-info entities: what the game installs
// on the server.
class Talmor_ServerEntity_PlayerInfo_Access : public Talmor_Server_PlayerInfos
{
public:
    static Talmor_ServerEntity_PlayerInfo_Access& Get();

    bool Exists(u32 uGuid) const override;
    // The player's statistics record must exist already; the flag marks a bot.
    bool Create(u32 uGuid, u32 uPlayerSlot, u32 uTeam, u32 uFlag) override;
    u32 GetNumPlayers() const override;
    u32 GetPlayerGuid(u32 uIndex) const override;
    u32 GetSlot(u32 uGuid) const override;
    u32 GetTeam(u32 uGuid) const override;
    u32 GetActorGuid(u32 uGuid) const override;
    void SetActorGuid(u32 uGuid, u32 uActorGuid) override;
    bool IsPauseOwner(u32 uGuid) const override;
    void SetPauseOwner(u32 uGuid, bool bOwner) override;
    bool HasAskedToUnpause(u32 uGuid) const override;
    void SetAskedToUnpause(u32 uGuid, bool bAsked) override;
    u32 GetLoadoutCapacity(u32 uGuid) const override;
    void SetLoadout(u32 uGuid, const Talmor_Loadout& rxLoadout) override;
};

class Talmor_ServerEntity_PlayerInfo_It : public Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo>
{
public:
    Talmor_ServerEntity_PlayerInfo_It(Kelto_HashedList<Talmor_ServerEntity_PlayerInfo>* pxList, bool bSkipMarked)
        : Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo>(pxList, bSkipMarked)
    {
    }
};

class Talmor_ClientEntity_PlayerInfo : public Kelto_ClientEntity_ActorController
{
public:
    Talmor_ClientEntity_PlayerInfo(u16 usClassification, u32 uGuid, Talmor_PlayerInfo_Stats& rxStats);
    ~Talmor_ClientEntity_PlayerInfo() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void SetPuppetGuid(u32 uGuid) override;

    void SetName(const Kelto_UnicodeChar* wszName);
    const Kelto_UnicodeChar* GetName() const { return m_wszName; }
    s32 GetTeam() const;
    s32 GetPlayerSlot() const { return m_iPlayerSlot; }
    // The player's kind as the statistics count it: the replicated slot (1 for the second player).
    s32 GetPlayerType() const { return m_iPlayerSlot; }
    Talmor_PlayerInfo_Stats& GetStats() const { return m_rxStats; }
    // Null while no actor is found.
    Kelto_Entity_Client* GetActor() const;
    bool CanRequestActor() const { return m_bCanRequestActor != 0; }
    bool HasPauseControl() const { return m_bHasPauseControl != 0; }
    bool CheckpointSaveExists() const { return m_bCheckpointSaveExists != 0; }
    const Talmor_IconRect& GetIcon() const { return m_xIcon; }
    const Talmor_IconRect& GetSecondIcon() const { return m_xSecondIcon; }

    static Talmor_ClientEntity_PlayerInfo* Create(Kelto_Message* pxMessage, Talmor_PlayerInfo_Stats& rxStats);
    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_PlayerInfo* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_PlayerInfo>& GetList();

private:
    void ApplyUpdate(const Talmor_Msg_PlayerInfo_ClientUpdate& rxData, f32 fTime);
    bool IsLocalPlayers() const;

    Talmor_PlayerInfo_Stats& m_rxStats;
    s32 m_iPlayerSlot;
    u32 m_uIconId;
    Talmor_IconRect m_xIcon;
    u32 m_uSecondIconId;
    Talmor_IconRect m_xSecondIcon;
    Kelto_UnicodeChar m_wszName[Talmor_Msg_PlayerInfo_ClientCreate::NAME_LENGTH];
    u8 m_bCanRequestActor;
    u8 m_bHasPauseControl;
    u8 m_bCheckpointSaveExists;
};

#endif
