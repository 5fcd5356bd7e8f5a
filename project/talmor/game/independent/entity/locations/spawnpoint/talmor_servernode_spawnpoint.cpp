/*
 * Takes a spawn from request to configured actor: filling the creation data chooses a blueprint, a
 * behaviour tree and alert values, and SetupSpawnedEntity later applies those values to the actor.
 * A message that names a blueprint brings its own alert values; otherwise the scheme functor picks
 * one of the point's spawn types and the values come from that record. Game fields are reached
 * through dynamic_cast, so plain engine objects pass through without them. Chunks open with a game
 * version ahead of the engine's record, and the readers tell old engine chunks from game chunks by
 * the range of that first word.
 */
#include "project/talmor/game/independent/entity/locations/spawnpoint/talmor_servernode_spawnpoint.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/spawncontroller/talmor_servernode_spawncontroller.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
// The actor's "Alert State", which its brain keeps: the ID the level data and the brain share, not a hash of
// the name.
const u32 uALERT_STATE_PROPERTY = 0x2423AA43;
} // namespace

// ---------------------------------------------------------------------------
// Spawn type record

Talmor_SpawnTypeBlueprintAndWeight::Talmor_SpawnTypeBlueprintAndWeight()
    : m_xAlertState(Kelto_Any_Enumeration(0, TALMOR_ALERT_STATE_ENUMERATION)), m_bAlertToPlayers(true)
{
}

// Also accepts a plain engine record: the base fields are then copied and this record's alert
// values stay as they were.
void Talmor_SpawnTypeBlueprintAndWeight::CopyFrom(const Kelto_SpawnTypeBlueprintAndWeight& xOther)
{
    Kelto_SpawnTypeBlueprintAndWeight::CopyFrom(xOther);
    if (const Talmor_SpawnTypeBlueprintAndWeight* pxGame = dynamic_cast<const Talmor_SpawnTypeBlueprintAndWeight*>(&xOther))
    {
        m_xAlertState = pxGame->m_xAlertState;
        m_bAlertToPlayers = pxGame->m_bAlertToPlayers;
    }
}

// The version has to come first because the reader peeks at it to choose a format. The rest
// follows in the order the reader takes it: engine record, alert state, then the flag as one byte.
void Talmor_SpawnTypeBlueprintAndWeight::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_GAME_VERSION;
    Kelto_SpawnTypeBlueprintAndWeight::WriteToChunkStream(xStream);
    m_xAlertState.WriteToChunkStream(xStream);
    xStream << u8(m_bAlertToPlayers ? 1 : 0);
}

// The first word is only peeked at, so a value below 1000 is still in the stream when the engine's
// reader takes over, and the alert fields keep their current values. From 1000 on, the word is
// consumed here and the engine's record follows it. A false return can leave the record partly
// read.
bool Talmor_SpawnTypeBlueprintAndWeight::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (xStream.PeekU32() < FIRST_GAME_VERSION)
        return Kelto_SpawnTypeBlueprintAndWeight::ReadFromChunkStream(xStream);
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CURRENT_GAME_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d), max version recognised is %d", static_cast<int>(uVersion),
                      static_cast<int>(CURRENT_GAME_VERSION));
        KELTO_ASSERTF(false, "Talmor_SpawnTypeBlueprintAndWeight::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!Kelto_SpawnTypeBlueprintAndWeight::ReadFromChunkStream(xStream))
        return false;
    if (!m_xAlertState.ReadCheckedFromChunkStream(xStream))
        return false;
    // A version 1000 record ends after the alert state, so its flag keeps the value it had, which
    // is true for a newly constructed record.
    if (uVersion >= 1001)
    {
        u8 ucFlag = 1;
        xStream >> ucFlag;
        m_bAlertToPlayers = ucFlag != 0;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Spawn message

void Talmor_SpawnAlert::Read(const Kelto_Message& xMessage)
{
    // The two fields are read independently. A message of 24 bytes has room for the state at
    // offset 20 but not for the flag at 24, so it sets the state and leaves the flag at its
    // default.
    u32 uState = 0;
    if (Kelto_SpawnRequest::ReadU32At(xMessage, uALERT_STATE_OFFSET, uState))
        m_iAlertState = static_cast<s32>(uState);
    u8 ucFlag = 1;
    if (Kelto_SpawnRequest::ReadByteAt(xMessage, uALERT_TO_PLAYERS_OFFSET, ucFlag))
        m_bAlertToPlayers = ucFlag != 0;
}

// Both fields are written even if the message carried neither, so the defaults of 0 and true then
// replace what the creation data held. Creation data that is not the game's type is left alone.
void Talmor_SpawnAlert::FillCreationData(Kelto_EntityCreationData* pxData) const
{
    if (Talmor_EntityCreationData* pxGame = dynamic_cast<Talmor_EntityCreationData*>(pxData))
    {
        pxGame->m_xAlertState = Kelto_Any_Enumeration(m_iAlertState, TALMOR_ALERT_STATE_ENUMERATION);
        pxGame->m_bAlertToPlayers = m_bAlertToPlayers;
    }
}

// ---------------------------------------------------------------------------
// Spawn point

Talmor_ServerNode_SpawnPoint::Talmor_ServerNode_SpawnPoint(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_SpawnPoint(uGuid, usClassification), m_uSquadGuid(KELTO_GUID_UNREGISTERED),
      m_uAnchorPointGuid(KELTO_GUID_UNREGISTERED)
{
    GetList().AddToList(this, true);
}

Talmor_ServerNode_SpawnPoint::~Talmor_ServerNode_SpawnPoint() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Talmor_ServerNode_SpawnPoint::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_SpawnPoint(uGuid, KeltoEntityClass_SpawnPoint);
}

// The list is built on the first call, so it exists before the first node adds itself, whatever
// the order of static initialisation. A log2 of 5 gives 32 bins.
Kelto_HashedList<Talmor_ServerNode_SpawnPoint>& Talmor_ServerNode_SpawnPoint::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_SpawnPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_SpawnPoint* Talmor_ServerNode_SpawnPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Has to return the game's type: the casts that store the alert values, and the one in
// SetupSpawnedEntity that reads them, would otherwise yield null and the values would be dropped.
// The object is released through DestroyEntityCreationData.
Kelto_EntityCreationData* Talmor_ServerNode_SpawnPoint::CreateEntityCreationData()
{
    return KELTO_NEW Talmor_EntityCreationData;
}

void Talmor_ServerNode_SpawnPoint::DestroyEntityCreationData(Kelto_EntityCreationData* pxData) { delete pxData; }

// Records made here carry alert values, which FillEntityCreationDataFromMsg finds by casting the
// picked type.
Kelto_SpawnTypeBlueprintAndWeight* Talmor_ServerNode_SpawnPoint::CreateSpawnType()
{
    return KELTO_NEW Talmor_SpawnTypeBlueprintAndWeight;
}

// Returns true only with a blueprint resolved. A false return can leave hashes or alert values
// already written to pxData, so the return value must be checked before the data is used.
bool Talmor_ServerNode_SpawnPoint::FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData,
                                                                 const Kelto_Message& xMessage)
{
    Kelto_SpawnRequest xRequest;
    xRequest.Read(xMessage);
    Talmor_EntityCreationData* pxGame = dynamic_cast<Talmor_EntityCreationData*>(pxData);
    // Both hashes are needed to look a blueprint up. If either is zero, the request counts as
    // naming none and the choice falls to the point's spawn types.
    if (xRequest.m_uBlueprintHash != 0 && xRequest.m_uBlueprintTypeHash != 0)
    {
        pxData->m_uBlueprintTypeHash = xRequest.m_uBlueprintTypeHash;
        pxData->m_uBlueprintHash = xRequest.m_uBlueprintHash;
        pxData->m_pxBlueprint = Kelto_Blueprint_System::GetBlueprint(xRequest.m_uBlueprintTypeHash,
                                                                     xRequest.m_uBlueprintHash);
        if (!pxData->m_pxBlueprint)
        {
            KELTO_ASSERTF(false,
                          "FillEntityCreationDataFromMsg - failed to get blueprint from (TypeHash:0x%x), (BPHash:0x%x)",
                          xRequest.m_uBlueprintTypeHash, xRequest.m_uBlueprintHash);
            return false;
        }
        pxData->m_uBehaviourTreeHash = xRequest.m_uBehaviourTreeHash;
        // The alert values come from the message alone on this path; the point's spawn types are
        // not consulted, even if one of them has the same blueprint.
        Talmor_SpawnAlert xAlert;
        xAlert.Read(xMessage);
        xAlert.FillCreationData(pxData);
        return true;
    }
    if (m_uNumSpawnTypes > 0)
    {
        // Pick writes the chosen index. Without a functor, or when Pick declines, nothing has been
        // written to pxData yet.
        u32 uIndex = 0;
        if (!EnsureSpawnTypeSchemeFunctor() || !m_pxSpawnTypeSchemeFunctor->Pick(m_uNumSpawnTypes, m_ppxSpawnTypes, uIndex))
            return false;
        const Kelto_SpawnTypeBlueprintAndWeight* pxType = m_ppxSpawnTypes[uIndex];
        pxData->m_uBlueprintTypeHash = pxType->m_uBlueprintTypeHash;
        pxData->m_uBlueprintHash = pxType->m_uBlueprintHash;
        if (const Talmor_SpawnTypeBlueprintAndWeight* pxGameType =
                dynamic_cast<const Talmor_SpawnTypeBlueprintAndWeight*>(pxType))
        {
            if (pxGame)
            {
                pxGame->m_xAlertState = pxGameType->m_xAlertState;
                pxGame->m_bAlertToPlayers = pxGameType->m_bAlertToPlayers;
            }
        }
        pxData->m_pxBlueprint = pxType->GetBlueprint();
        if (!pxData->m_pxBlueprint)
            return false;
        pxData->m_uBehaviourTreeHash = pxType->m_uBehaviourTreeHash;
        return true;
    }
    KELTO_ASSERT(false, "FillEntityCreationDataFromMsg - no blueprint set and SpawnPoint has no Types to Spawn");
    return false;
}

// Needs the creation data filled beforehand, since the alert values are read from it. Squad and
// anchor start from the point's own GUIDs and may be replaced by those of the owning controller.
void Talmor_ServerNode_SpawnPoint::SetupSpawnedEntity(Kelto_ServerEntity_PhysicalObject* pxObject,
                                                      Kelto_EntityCreationData* pxData)
{
    Kelto_ServerNode_SpawnPoint::SetupSpawnedEntity(pxObject, pxData);
    // Objects that are not actors, such as a spawned prop, have had the engine's setup by now and
    // need nothing more.
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(pxObject->GetGuid());
    if (!pxActor)
        return;
    u32 uAnchorGuid = m_uAnchorPointGuid;
    u32 uSquadGuid = m_uSquadGuid;
    if (pxData && pxData->m_pxOwnerController)
    {
        // The controller's squad wins even when it is none; the point's anchor wins over the controller's.
        const Talmor_ServerNode_SpawnController* pxController =
            dynamic_cast<const Talmor_ServerNode_SpawnController*>(pxData->m_pxOwnerController);
        // An owner that is not the game's controller also leaves the actor without a squad, but
        // the point's anchor still applies.
        uSquadGuid = pxController ? pxController->GetSquadGuid() : KELTO_GUID_UNREGISTERED;
        if (uAnchorGuid == KELTO_GUID_UNREGISTERED && pxController)
            uAnchorGuid = pxController->GetAnchorPointGuid();
    }
    if (uSquadGuid != KELTO_GUID_UNREGISTERED)
        pxActor->SetSquad(uSquadGuid);
    // The link is kept on both sides: the actor stores the anchor's GUID and the anchor adds the
    // actor's. When the GUID finds no anchor, neither side is set.
    if (Talmor_ServerNode_AnchorPoint* pxAnchor = Talmor_ServerNode_AnchorPoint::FindByGUID(uAnchorGuid))
    {
        pxActor->SetAnchorPointGuid(uAnchorGuid);
        pxAnchor->AddActor(pxActor->GetGuid());
    }
    const Talmor_EntityCreationData* pxGame = dynamic_cast<const Talmor_EntityCreationData*>(pxData);
    // An empty state leaves the property as the actor already has it.
    if (pxGame && !pxGame->m_xAlertState.IsEmpty())
        pxActor->SetProperty(uALERT_STATE_PROPERTY, pxGame->m_xAlertState);
    if (pxGame)
        if (Vesk_Project_Brain* pxBrain = pxActor->GetProjectBrain())
            pxBrain->SeedThreatKnowledge(pxGame->m_bAlertToPlayers);
}

// ---------------------------------------------------------------------------
// Chunk

void Talmor_ServerNode_SpawnPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // A first word of 999 or less belongs to the engine's format. It is left unread for the base
    // reader, and squad and anchor keep their current values.
    if (xStream.PeekU32() <= LAST_ENGINE_VERSION)
    {
        Kelto_ServerNode_SpawnPoint::ReadFromChunkStream(xStream);
        return;
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_SpawnPoint::ReadFromChunkStream(xStream);
    // Each version appended one GUID after the engine's record: 1000 has none, 1001 has the squad,
    // 1002 has the squad and then the anchor. GUIDs a version lacks keep their current values,
    // which are unregistered on a new point.
    switch (uVersion)
    {
    case 1000: break;
    case 1001: xStream >> m_uSquadGuid; break;
    case 1002: xStream >> m_uSquadGuid >> m_uAnchorPointGuid; break;
    default:
        KELTO_ASSERTF(false, "Talmor_ServerNode_SpawnPoint::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        break;
    }
}

// Uses the layout of case 1002 in the reader. A new field needs a higher version and a case of its
// own, or existing chunks would be read with the wrong length.
void Talmor_ServerNode_SpawnPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_GAME_VERSION;
    Kelto_ServerNode_SpawnPoint::WriteToChunkStream(xStream);
    xStream << m_uSquadGuid << m_uAnchorPointGuid;
}
