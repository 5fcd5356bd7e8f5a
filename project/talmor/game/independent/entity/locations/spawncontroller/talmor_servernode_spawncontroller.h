#ifndef TALMOR_SERVERNODE_SPAWNCONTROLLER_H
#define TALMOR_SERVERNODE_SPAWNCONTROLLER_H

// The game's spawn controller: every spawn controller of a level is one. It adds
// separate quotas for co-op games, a random respawn delay once the first population
// is up, the squad and anchor point of its actors, and the alert state carried from
// its types or spawn messages to the spawned AI.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"

class Talmor_ServerNode_SpawnController : public Kelto_ServerNode_SpawnController
{
public:
    static const u32 CURRENT_GAME_VERSION = 1005;
    static const u32 LAST_ENGINE_VERSION = 999;
    static const u32 REGISTRY_LOG2_BINS = 5;

    explicit Talmor_ServerNode_SpawnController(u32 uGuid, u16 usClassification = KeltoEntityClass_SpawnController);
    ~Talmor_ServerNode_SpawnController() override;

    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    s32 GetMaxInPlay() override;
    s32 GetSpawnsPerUpdate() override;
    s32 GetMaxToSpawn() override;
    void SetMaxInPlay(s32 iValue) override;
    void SetMaxToSpawn(s32 iValue) override;
    Kelto_EntityCreationData* CreateEntityCreationData() override;
    void DestroyEntityCreationData(Kelto_EntityCreationData* pxData) override;
    bool FillEntityCreationData(Kelto_EntityCreationData* pxData) override;
    bool FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData, const Kelto_Message& xMessage) override;
    void AddInPlay(Kelto_ServerEntity_PhysicalObject* pxObject) override;
    bool IsReadyToSpawn() override;
    Kelto_SpawnTypeBlueprintAndWeight* CreateSpawnType() override;
    // The living actor of the player in slot 0, else slot 1.
    Kelto_ServerEntity_PhysicalObject* FindSpawnTarget() override;

    // The co-op values apply in a co-op game when the level asks for them; asked at every call.
    bool UseCoopLimits() const;

    u32 GetSquadGuid() const { return m_uSquadGuid; }
    void SetSquadGuid(u32 uGuid) { m_uSquadGuid = uGuid; }
    u32 GetAnchorPointGuid() const { return m_uAnchorPointGuid; }
    void SetAnchorPointGuid(u32 uGuid) { m_uAnchorPointGuid = uGuid; }
    s32 GetCoopMaxInPlay() const { return m_iCoopMaxInPlay; }
    s32 GetCoopMaxToSpawn() const { return m_iCoopMaxToSpawn; }
    s32 GetCoopSpawnBatchSize() const { return m_iCoopSpawnBatchSize; }
    bool GetUseCoopLimitsFlag() const { return m_bUseCoopLimits; }
    void SetUseCoopLimitsFlag(bool bUse) { m_bUseCoopLimits = bUse; }
    void SetRespawnDelay(f32 fMin, f32 fMax)
    {
        m_fMinRespawnDelay = fMin;
        m_fMaxRespawnDelay = fMax;
    }
    f32 GetRespawnDelayTimer() const { return m_fRespawnDelayTimer; }
    void SetRespawnDelayTimer(f32 fTimer) { m_fRespawnDelayTimer = fTimer; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_SpawnController* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_SpawnController>& GetList();

protected:
    u32 m_uSquadGuid;
    u32 m_uAnchorPointGuid;
    s32 m_iCoopMaxInPlay;
    s32 m_iCoopMaxToSpawn;
    s32 m_iCoopSpawnBatchSize;
    bool m_bUseCoopLimits;
    f32 m_fMinRespawnDelay;
    f32 m_fMaxRespawnDelay;
    f32 m_fRespawnDelayTimer;
};

#endif
