#ifndef TALMOR_SERVERNODE_SPAWNPOINT_H
#define TALMOR_SERVERNODE_SPAWNPOINT_H

// The game's spawn point: every spawn point of a level is one. On top of the engine's
// quotas and type choice it gives spawned actors their squad, anchor point and initial
// alert state, carried from its spawn types or from the spawn message.

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/orientednode/spawnpoint/kelto_servernode_spawnpoint.h"

// The AI alert-state enumeration.
static const u32 TALMOR_ALERT_STATE_ENUMERATION = 0xD36B84F3u;

class Talmor_SpawnTypeBlueprintAndWeight : public Kelto_SpawnTypeBlueprintAndWeight
{
public:
    static const u32 CURRENT_GAME_VERSION = 1001;
    static const u32 FIRST_GAME_VERSION = 1000;

    Talmor_SpawnTypeBlueprintAndWeight();
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void CopyFrom(const Kelto_SpawnTypeBlueprintAndWeight& xOther) override;

    Kelto_Any_Type m_xAlertState;
    bool m_bAlertToPlayers;
};

class Talmor_EntityCreationData : public Kelto_EntityCreationData
{
public:
    Kelto_Any_Type m_xAlertState;
    bool m_bAlertToPlayers = true;
};

// The game's fields of the spawn message after the engine's record; defaults when the message is shorter.
struct Talmor_SpawnAlert
{
    static const u32 uALERT_STATE_OFFSET = 20;
    static const u32 uALERT_TO_PLAYERS_OFFSET = 24;
    s32 m_iAlertState = 0;
    bool m_bAlertToPlayers = true;

    void Read(const Kelto_Message& xMessage);
    void FillCreationData(Kelto_EntityCreationData* pxData) const;
};

class Talmor_ServerNode_SpawnPoint : public Kelto_ServerNode_SpawnPoint
{
public:
    static const u32 CURRENT_GAME_VERSION = 1002;
    static const u32 LAST_ENGINE_VERSION = 999;
    static const u32 REGISTRY_LOG2_BINS = 5;

    explicit Talmor_ServerNode_SpawnPoint(u32 uGuid, u16 usClassification = KeltoEntityClass_SpawnPoint);
    ~Talmor_ServerNode_SpawnPoint() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool RestrictsToSpawnTypes() override { return false; }
    Kelto_EntityCreationData* CreateEntityCreationData() override;
    void DestroyEntityCreationData(Kelto_EntityCreationData* pxData) override;
    bool FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData, const Kelto_Message& xMessage) override;
    void SetupSpawnedEntity(Kelto_ServerEntity_PhysicalObject* pxObject, Kelto_EntityCreationData* pxData) override;
    Kelto_SpawnTypeBlueprintAndWeight* CreateSpawnType() override;

    u32 GetSquadGuid() const { return m_uSquadGuid; }
    void SetSquadGuid(u32 uGuid) { m_uSquadGuid = uGuid; }
    u32 GetAnchorPointGuid() const { return m_uAnchorPointGuid; }
    void SetAnchorPointGuid(u32 uGuid) { m_uAnchorPointGuid = uGuid; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_SpawnPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_SpawnPoint>& GetList();

protected:
    u32 m_uSquadGuid;
    u32 m_uAnchorPointGuid;
};

#endif
