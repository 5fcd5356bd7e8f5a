/*
 * Extends the engine's spawn controller with a second set of limits for co-op games, alert
 * settings on spawned entities and a random delay before replacements. The limit getters choose
 * between the co-op and the base values at each call. For a spawn, FillEntityCreationData picks a
 * type and a spawn point; AddInPlay then rolls the next delay, Update runs it down and
 * IsReadyToSpawn holds replacements back until it has elapsed. Level data is versioned, so older
 * layouts still load.
 */
#include "project/talmor/game/independent/entity/locations/spawncontroller/talmor_servernode_spawncontroller.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/locations/spawnpoint/talmor_servernode_spawnpoint.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_server.h"

Talmor_ServerNode_SpawnController::Talmor_ServerNode_SpawnController(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_SpawnController(uGuid, usClassification), m_uSquadGuid(KELTO_GUID_UNREGISTERED),
      m_uAnchorPointGuid(KELTO_GUID_UNREGISTERED), m_iCoopMaxInPlay(3), m_iCoopMaxToSpawn(6), m_iCoopSpawnBatchSize(1),
      m_bUseCoopLimits(false), m_fMinRespawnDelay(0.0f), m_fMaxRespawnDelay(0.0f), m_fRespawnDelayTimer(0.0f)
{
    GetList().AddToList(this, true);
}

Talmor_ServerNode_SpawnController::~Talmor_ServerNode_SpawnController() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Talmor_ServerNode_SpawnController::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_SpawnController(uGuid, KeltoEntityClass_SpawnController);
}

Kelto_HashedList<Talmor_ServerNode_SpawnController>& Talmor_ServerNode_SpawnController::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_SpawnController> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_SpawnController* Talmor_ServerNode_SpawnController::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Needs both the controller's own flag and a co-op game. Outside co-op the loaded co-op values are
// kept but have no effect.
bool Talmor_ServerNode_SpawnController::UseCoopLimits() const { return m_bUseCoopLimits && Talmor_Settings::IsCoopGame(); }

s32 Talmor_ServerNode_SpawnController::GetMaxInPlay()
{
    return UseCoopLimits() ? m_iCoopMaxInPlay : Kelto_ServerNode_SpawnController::GetMaxInPlay();
}

s32 Talmor_ServerNode_SpawnController::GetSpawnsPerUpdate()
{
    return UseCoopLimits() ? m_iCoopSpawnBatchSize : Kelto_ServerNode_SpawnController::GetSpawnsPerUpdate();
}

s32 Talmor_ServerNode_SpawnController::GetMaxToSpawn()
{
    return UseCoopLimits() ? m_iCoopMaxToSpawn : Kelto_ServerNode_SpawnController::GetMaxToSpawn();
}

void Talmor_ServerNode_SpawnController::SetMaxInPlay(s32 iValue)
{
    // Writes to the set that GetMaxInPlay currently reads, so the new value takes effect at once
    // and the other set stays untouched.
    if (UseCoopLimits())
        m_iCoopMaxInPlay = iValue;
    else
        Kelto_ServerNode_SpawnController::SetMaxInPlay(iValue);
}

void Talmor_ServerNode_SpawnController::SetMaxToSpawn(s32 iValue)
{
    if (UseCoopLimits())
        m_iCoopMaxToSpawn = iValue;
    else
        Kelto_ServerNode_SpawnController::SetMaxToSpawn(iValue);
}

// Allocates the game's type so that the cast in FillEntityCreationData finds the alert fields. The
// object is released through DestroyEntityCreationData.
Kelto_EntityCreationData* Talmor_ServerNode_SpawnController::CreateEntityCreationData()
{
    return KELTO_NEW Talmor_EntityCreationData;
}

void Talmor_ServerNode_SpawnController::DestroyEntityCreationData(Kelto_EntityCreationData* pxData) { delete pxData; }

Kelto_SpawnTypeBlueprintAndWeight* Talmor_ServerNode_SpawnController::CreateSpawnType()
{
    return KELTO_NEW Talmor_SpawnTypeBlueprintAndWeight;
}

// Returns false when no type can be picked or no spawn point is found. By then the data may be
// partly filled, so a caller must not spawn from it after a failure.
bool Talmor_ServerNode_SpawnController::FillEntityCreationData(Kelto_EntityCreationData* pxData)
{
    pxData->m_pxOwnerController = this;
    Kelto_Blueprint* pxBlueprint = nullptr;
    u32 uTypeHash = 0;
    u32 uIndex = 0;
    if (!PickSpawnType(pxBlueprint, uTypeHash, uIndex))
        return false;
    pxData->m_uBlueprintTypeHash = uTypeHash;
    pxData->m_uBlueprintHash = pxBlueprint->GetHashID();
    pxData->m_pxBlueprint = pxBlueprint;
    // The index comes from the same pick as the blueprint, which keeps the behaviour tree and
    // alert settings matched to the chosen entry.
    const Kelto_SpawnTypeBlueprintAndWeight* pxType = m_ppxSpawnTypes[uIndex];
    pxData->m_uBehaviourTreeHash = pxType->m_uBehaviourTreeHash;
    const Talmor_SpawnTypeBlueprintAndWeight* pxGameType = dynamic_cast<const Talmor_SpawnTypeBlueprintAndWeight*>(pxType);
    Talmor_EntityCreationData* pxGame = dynamic_cast<Talmor_EntityCreationData*>(pxData);
    // If either object is of the plain engine type, the alert settings are skipped and the spawn
    // still goes ahead.
    if (pxGameType && pxGame)
    {
        pxGame->m_xAlertState = pxGameType->m_xAlertState;
        pxGame->m_bAlertToPlayers = pxGameType->m_bAlertToPlayers;
    }
    pxData->SetSpawnPoint(ChooseSpawnPoint(pxBlueprint));
    return pxData->m_pxSpawnPoint != nullptr;
}

bool Talmor_ServerNode_SpawnController::FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData,
                                                                      const Kelto_Message& xMessage)
{
    if (!Kelto_ServerNode_SpawnController::FillEntityCreationDataFromMsg(pxData, xMessage))
        return false;
    Talmor_SpawnAlert xAlert;
    xAlert.Read(xMessage);
    xAlert.FillCreationData(pxData);
    return true;
}

// Each arrival overwrites the timer, including whatever was left of the previous delay. With both
// bounds at 0 the delay adds no wait.
void Talmor_ServerNode_SpawnController::AddInPlay(Kelto_ServerEntity_PhysicalObject* pxObject)
{
    Kelto_ServerNode_SpawnController::AddInPlay(pxObject);
    m_fRespawnDelayTimer = Kelto_Random::GetFloatInRange(m_fMinRespawnDelay, m_fMaxRespawnDelay);
}

bool Talmor_ServerNode_SpawnController::IsReadyToSpawn()
{
    // The first population fills at the base pace; every replacement also waits for the respawn delay.
    if (m_iTotalSpawned < GetMaxInPlay())
        return Kelto_ServerNode_SpawnController::IsReadyToSpawn();
    // With a maximum of 3 in play, totals 0 to 2 take the branch above and the delay counts from a
    // total of 3 onwards. A timer at exactly zero or below lets the spawn through.
    return Kelto_ServerNode_SpawnController::IsReadyToSpawn() && !(m_fRespawnDelayTimer > 0.0f);
}

void Talmor_ServerNode_SpawnController::Update()
{
    Kelto_ServerNode_SpawnController::Update();
    // The delay only runs while a place is free and the base timer has run out.
    if (Kelto_ServerNode_SpawnController::IsReadyToSpawn())
        m_fRespawnDelayTimer -= Kelto_Timers::GetGameFrameTime();
}

Kelto_ServerEntity_PhysicalObject* Talmor_ServerNode_SpawnController::FindSpawnTarget()
{
    Talmor_Server_PlayerInfos* pxInfos = Talmor_Server::GetPlayerInfos();
    if (!pxInfos)
        return nullptr;
    // The outer loop ranks by slot, so a living player in slot 0 wins over slot 1 whatever their
    // order in the player list. If slot 0 has no living actor, slot 1 is tried, and with neither
    // the result is null.
    for (u32 uSlot = 0; uSlot < 2; ++uSlot)
    {
        for (u32 u = 0; u < pxInfos->GetNumPlayers(); ++u)
        {
            const u32 uPlayer = pxInfos->GetPlayerGuid(u);
            if (pxInfos->GetSlot(uPlayer) != uSlot)
                continue;
            Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxInfos->GetActorGuid(uPlayer));
            if (pxActor && !pxActor->IsMarkedForDestruction() && pxActor->IsAlive())
                return pxActor;
        }
    }
    return nullptr;
}

void Talmor_ServerNode_SpawnController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Data saved by the engine class alone starts directly with the engine's version. Peeking
    // leaves that number in the stream for the base reader, and the game's fields keep their
    // values.
    if (xStream.PeekU32() <= LAST_ENGINE_VERSION)
    {
        Kelto_ServerNode_SpawnController::ReadFromChunkStream(xStream);
        return;
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_SpawnController::ReadFromChunkStream(xStream);
    if (uVersion > CURRENT_GAME_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_ServerNode_SpawnController::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return;
    }
    // Each later version appends fields, so these checks have to stay in ascending order to match
    // the stream.
    if (uVersion >= 1001)
        xStream >> m_uSquadGuid;
    if (uVersion >= 1002)
        xStream >> m_uAnchorPointGuid;
    if (uVersion >= 1003)
        xStream >> m_iCoopMaxInPlay >> m_iCoopMaxToSpawn;
    // Version 1003 stored the co-op limits without a flag, so their presence switches them on.
    // Such data keeps the constructor's batch size of 1, while later versions carry both values.
    if (uVersion == 1003)
        m_bUseCoopLimits = true;
    if (uVersion >= 1004)
    {
        u8 ucUse = 0;
        xStream >> m_iCoopSpawnBatchSize >> ucUse;
        m_bUseCoopLimits = ucUse != 0;
    }
    if (uVersion >= 1005)
        xStream >> m_fMinRespawnDelay >> m_fMaxRespawnDelay >> m_fRespawnDelayTimer;
}

void Talmor_ServerNode_SpawnController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The game version goes before the base block because ReadFromChunkStream peeks at it to tell
    // the layouts apart. A new field belongs at the end, with a higher version and a matching
    // check in the reader. The running timer is saved too, so a delay resumes where it stood.
    xStream << CURRENT_GAME_VERSION;
    Kelto_ServerNode_SpawnController::WriteToChunkStream(xStream);
    xStream << m_uSquadGuid << m_uAnchorPointGuid << m_iCoopMaxInPlay << m_iCoopMaxToSpawn << m_iCoopSpawnBatchSize
            << u8(m_bUseCoopLimits ? 1 : 0) << m_fMinRespawnDelay << m_fMaxRespawnDelay << m_fRespawnDelayTimer;
}
