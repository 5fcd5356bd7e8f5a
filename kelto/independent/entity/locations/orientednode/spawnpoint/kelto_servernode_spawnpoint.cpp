/*
 * Creates entities from blueprints on request, counts those in play and those made in total, and
 * fires events when limits are met. A spawn message runs through HandleSpawnMessage: quota check,
 * creation data filled from the message or from a picked type, Spawn, then OnEntitySpawned. When
 * an entity leaves, NotifyEntityOutOfPlay finds the point holding its GUID and lowers that point's
 * count. Each point owns its type records, GUID array and pick scheme, while the registry of
 * points and the list of spawned objects are shared. After a chunk read, PostLoadInitialise must
 * run to put the loaded GUIDs' objects on the shared list.
 */
#include "kelto/independent/entity/locations/orientednode/spawnpoint/kelto_servernode_spawnpoint.h"

#include <climits>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_brainowner.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/locations/spawncontroller/kelto_servernode_spawncontroller.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
const u32 uPROPERTY_KIND_INTEGER = 1;
const u32 uPROPERTY_READ_ONLY = 1;
// Marks both m_iMaxToSpawn and m_iMaxInPlay as unlimited. Code that does arithmetic on a limit has
// to test for it first.
const s32 iNO_LIMIT = -1;
// Before version 2 a spawn type was stored as two 4-byte hashes.
const u32 uINLINE_TYPE_BYTES = 8;
// From version 2 on, each type record begins with its own 4-byte version, so a record can't be
// shorter than this.
const u32 uMIN_TYPE_RECORD_BYTES = 4;
} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void Kelto_SpawnerUtil::SetInPlayCapacity(u32*& rpuGuids, s32& riCapacity, s32& riCount, s32 iNewCount)
{
    // A count of zero or less frees the array and clears both numbers, which is how a limit of -1
    // passed in as the count ends up releasing the storage.
    if (iNewCount <= 0)
    {
        delete[] rpuGuids;
        rpuGuids = nullptr;
        riCapacity = 0;
        riCount = 0;
        return;
    }
    // Rounds up to a multiple of four that is strictly above the count: 1 gives 4, 3 gives 4, 4
    // gives 8 and 5 gives 8. The same sum can shrink the array when the count has dropped.
    const s32 iCapacity = (iNewCount / 4) * 4 + 4;
    if (iCapacity == riCapacity)
        return;
    u32* puNew = KELTO_NEW u32[iCapacity];
    // Only entries the old storage held can be kept: a count raised before the storage grows has none yet.
    s32 iKeep = riCount < iCapacity ? riCount : iCapacity;
    if (iKeep > riCapacity)
        iKeep = riCapacity;
    for (s32 i = 0; i < iKeep; ++i)
        puNew[i] = rpuGuids[i];
    // Slots without a kept entry are zeroed, and PostLoadInitialise skips a GUID of zero.
    for (s32 i = iKeep; i < iCapacity; ++i)
        puNew[i] = 0;
    delete[] rpuGuids;
    rpuGuids = puNew;
    riCapacity = iCapacity;
    // A request below the current count drops the entries at the end, so the count must follow or
    // it would reach past the array.
    if (riCount > iCapacity)
        riCount = iCapacity;
}

bool Kelto_SpawnerUtil::RemoveGuid(u32* puGuids, s32& riCount, u32 uGuid)
{
    for (s32 i = 0; i < riCount; ++i)
    {
        if (puGuids[i] != uGuid)
            continue;
        // The last entry fills the gap, so the order is not kept: removing 7 from 7, 9, 4 leaves
        // 4, 9. The storage keeps its size, and just the first match goes.
        puGuids[i] = puGuids[riCount - 1];
        --riCount;
        return true;
    }
    return false;
}

bool Kelto_SpawnerUtil::ReadSetMax(const Kelto_Message& xMessage, bool& rbRelative, s32& riValue)
{
    u32 uRelative = 0;
    u32 uValue = 0;
    // The payload is two 32-bit words, the relative marker and then the value. Unless both can be
    // read, the caller's variables stay untouched.
    if (!xMessage.ReadU32(0, uRelative) || !xMessage.ReadU32(4, uValue))
        return false;
    rbRelative = uRelative != 0;
    riValue = static_cast<s32>(uValue);
    return true;
}

// Takes a 64-bit value so that callers can add two 32-bit numbers without overflow before the
// range is applied.
s32 Kelto_SpawnerUtil::ClampS32(s64 lValue, s32 iMin, s32 iMax)
{
    return lValue < iMin ? iMin : lValue > iMax ? iMax : static_cast<s32>(lValue);
}

bool Kelto_SpawnRequest::ReadU32At(const Kelto_Message& xMessage, u32 uOffset, u32& ruValue)
{
    return xMessage.ReadU32(uOffset, ruValue);
}

bool Kelto_SpawnRequest::ReadByteAt(const Kelto_Message& xMessage, u32 uOffset, u8& rucValue)
{
    const void* pData = xMessage.GetConstData();
    // Testing the offset against the size also covers an empty payload, where even offset 0 is
    // refused.
    if (!pData || uOffset >= xMessage.GetDataSize())
        return false;
    rucValue = static_cast<const u8*>(pData)[uOffset];
    return true;
}

// Reads four 32-bit words at offsets 0, 4, 8 and 12, then two flag bytes at 16 and 17. The result
// tells whether there was any payload, not whether every field was present.
bool Kelto_SpawnRequest::Read(const Kelto_Message& xMessage)
{
    if (!xMessage.GetConstData() || xMessage.GetDataSize() == 0)
        return false;
    ReadU32At(xMessage, 0, m_uBlueprintHash);
    ReadU32At(xMessage, 4, m_uBlueprintTypeHash);
    ReadU32At(xMessage, 8, m_uBehaviourTreeHash);
    ReadU32At(xMessage, 12, m_uSpawnPointGuid);
    u8 ucFlag = 0;
    // A payload that ends before a flag byte leaves that flag as it was.
    if (ReadByteAt(xMessage, 16, ucFlag))
        m_bIgnoreMaxInPlay = ucFlag != 0;
    if (ReadByteAt(xMessage, 17, ucFlag))
        m_bSpawnWhileInactive = ucFlag != 0;
    return true;
}

void Kelto_EntityCreationData::SetSpawnPoint(Kelto_ServerNode_SpawnPoint* pxPoint)
{
    // Pointer and GUID are set together so that they name the same point; a null point gives the
    // unregistered GUID.
    m_pxSpawnPoint = pxPoint;
    m_uSpawnPointGuid = pxPoint ? pxPoint->GetGuid() : KELTO_GUID_UNREGISTERED;
}

// ---------------------------------------------------------------------------
// Spawn type record

void Kelto_SpawnTypeBlueprintAndWeight::Reset()
{
    m_fWeight = 1.0f;
    m_uBlueprintHash = 0;
    m_uBlueprintTypeHash = 0;
    m_uBehaviourTreeHash = 0;
}

void Kelto_SpawnTypeBlueprintAndWeight::CopyFrom(const Kelto_SpawnTypeBlueprintAndWeight& xOther)
{
    m_fWeight = xOther.m_fWeight;
    m_uBlueprintHash = xOther.m_uBlueprintHash;
    m_uBlueprintTypeHash = xOther.m_uBlueprintTypeHash;
    m_uBehaviourTreeHash = xOther.m_uBehaviourTreeHash;
}

Kelto_Blueprint* Kelto_SpawnTypeBlueprintAndWeight::GetBlueprint() const
{
    return Kelto_Blueprint_System::GetBlueprint(m_uBlueprintTypeHash, m_uBlueprintHash);
}

// The field order is the file format and must match ReadFromChunkStream: version, blueprint hash,
// type hash, weight, behaviour tree hash.
void Kelto_SpawnTypeBlueprintAndWeight::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION << m_uBlueprintHash << m_uBlueprintTypeHash << m_fWeight << m_uBehaviourTreeHash;
}

bool Kelto_SpawnTypeBlueprintAndWeight::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // An unknown version returns before any field is consumed. The stream then stands inside this
    // record, so the caller has to stop reading, as ReadSpawnTypes does.
    if (uVersion != 1)
    {
        KELTO_ASSERTF(false, "Kelto_SpawnTypeBlueprintAndWeight::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    xStream >> m_uBlueprintHash >> m_uBlueprintTypeHash >> m_fWeight >> m_uBehaviourTreeHash;
    return true;
}

// ---------------------------------------------------------------------------
// Spawn type schemes

Kelto_SpawnTypeSchemeFunctor* Kelto_SpawnTypeSchemeFunctor::Create(s32 iSchemeID, u32 uNumTypes)
{
    // The caller owns the returned functor. Prime search is the one scheme that fixes the type
    // count at creation; the other two use the count given to each pick. An unknown ID gives null.
    switch (iSchemeID)
    {
    case SCHEME_WEIGHTED: return KELTO_NEW Kelto_SpawnTypeSchemeFunctor_Weighted;
    case SCHEME_PRIME_SEARCH: return KELTO_NEW Kelto_SpawnTypeSchemeFunctor_PrimeSearch(uNumTypes);
    case SCHEME_SEQUENTIAL: return KELTO_NEW Kelto_SpawnTypeSchemeFunctor_Sequential;
    default: KELTO_ASSERT(false, "Unable to Create SpawnTypeScheme Functor"); return nullptr;
    }
}

bool Kelto_SpawnTypeSchemeFunctor_Weighted::Pick(u32 uNumTypes, Kelto_SpawnTypeBlueprintAndWeight* const* ppxTypes,
                                                 u32& ruIndex)
{
    f32 fTotal = 0.0f;
    for (u32 u = 0; u < uNumTypes; ++u)
        fTotal += ppxTypes[u]->m_fWeight;
    // Covers an empty type list as well as weights that are all zero; neither yields a pick.
    if (fTotal == 0.0f)
        return false;
    // The draw falls somewhere in the total, and the first type whose running sum reaches it wins.
    // With weights 1 and 3 the total is 4, and a draw of 2.5 passes over the first sum of 1 and
    // stops at the second, 4, giving index 1.
    const f32 fDraw = Kelto_Random::GetFloatInRange(0.0f, fTotal);
    f32 fSum = 0.0f;
    for (u32 u = 0; u < uNumTypes; ++u)
    {
        fSum += ppxTypes[u]->m_fWeight;
        if (fSum >= fDraw)
        {
            ruIndex = u;
            return true;
        }
    }
    return false;
}

Kelto_SpawnTypeSchemeFunctor_PrimeSearch::Kelto_SpawnTypeSchemeFunctor_PrimeSearch(u32 uNumTypes)
    : m_pxPrimeSearch(nullptr), m_uNumTypes(uNumTypes)
{
    m_iSchemeID = SCHEME_PRIME_SEARCH;
    // With no types there is nothing to search, so the pointer stays null and Pick answers false.
    if (uNumTypes > 0)
        m_pxPrimeSearch = KELTO_NEW Kelto_PrimeSearch(static_cast<int>(uNumTypes));
}

Kelto_SpawnTypeSchemeFunctor_PrimeSearch::~Kelto_SpawnTypeSchemeFunctor_PrimeSearch() { delete m_pxPrimeSearch; }

bool Kelto_SpawnTypeSchemeFunctor_PrimeSearch::Pick(u32 uNumTypes, Kelto_SpawnTypeBlueprintAndWeight* const*,
                                                    u32& ruIndex)
{
    if (!m_pxPrimeSearch)
    {
        KELTO_ASSERT(false, "PickBlueprintType() - invalid m_pxPrimeSearch pointer.");
        return false;
    }
    // A finished search is restarted before the next index is taken, so picks can go on for as
    // long as the point spawns.
    if (m_pxPrimeSearch->IsDone())
        m_pxPrimeSearch->Reset();
    const int iIndex = m_pxPrimeSearch->GetNext();
    // The search covers the count at creation; a type array shrunk since then must not be read past.
    if (iIndex < 0 || static_cast<u32>(iIndex) >= uNumTypes)
        return false;
    ruIndex = static_cast<u32>(iIndex);
    return true;
}

bool Kelto_SpawnTypeSchemeFunctor_Sequential::Pick(u32 uNumTypes, Kelto_SpawnTypeBlueprintAndWeight* const*,
                                                   u32& ruIndex)
{
    if (uNumTypes == 0)
        return false;
    // The remembered index may lie beyond an array that has shrunk since the last pick.
    if (m_uNextIndex >= uNumTypes)
        m_uNextIndex = 0;
    ruIndex = m_uNextIndex;
    // Stores the next index already wrapped: with three types the picks run 0, 1, 2, 0. The index
    // lives in the functor, so the cycle carries on from one spawn to the next.
    m_uNextIndex = m_uNextIndex + 1 >= uNumTypes ? 0 : m_uNextIndex + 1;
    return true;
}

// ---------------------------------------------------------------------------
// Spawn point

Kelto_ServerNode_SpawnPoint::Kelto_ServerNode_SpawnPoint(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_OrientedNode(uGuid, usClassification), m_pxSpawnTypeSchemeFunctor(nullptr),
      m_uSpawnPointFlags(FLAG_TELEPORT_TO_GS2_NODE), m_uGS2NodeGuid(KELTO_GUID_UNREGISTERED), m_uNumSpawnTypes(0),
      m_ppxSpawnTypes(nullptr), m_iMaxToSpawn(iNO_LIMIT), m_iMaxInPlay(iNO_LIMIT), m_fTimeBetweenSpawns(1.0f),
      m_fLastSpawnTime(Kelto_Timers::GetSyncedTime()), m_eSpawnTypeScheme(0), m_iInPlayCapacity(0),
      m_iInPlayCount(0), m_iTotalSpawned(0), m_puInPlayGuids(nullptr)
{
    // Registration here is what lets FindByGUID and NotifyEntityOutOfPlay reach this point; the
    // destructor takes it off the list again.
    GetList().AddToList(this, true);
}

Kelto_ServerNode_SpawnPoint::~Kelto_ServerNode_SpawnPoint()
{
    FreeSpawnTypes();
    // The array holds GUIDs, not objects, so freeing it destroys none of the spawned entities.
    delete[] m_puInPlayGuids;
    m_puInPlayGuids = nullptr;
    delete m_pxSpawnTypeSchemeFunctor;
    m_pxSpawnTypeSchemeFunctor = nullptr;
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerNode_SpawnPoint::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_SpawnPoint(uGuid, KeltoEntityClass_SpawnPoint);
}

Kelto_HashedList<Kelto_ServerNode_SpawnPoint>& Kelto_ServerNode_SpawnPoint::GetList()
{
    static Kelto_HashedList<Kelto_ServerNode_SpawnPoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>& Kelto_ServerNode_SpawnPoint::GetSpawnedObjectList()
{
    // One list serves every spawn point. AddInPlay and PostLoadInitialise add to it, and
    // HandleEntityGuidOutOfPlay removes from it.
    static Kelto_HashedList<Kelto_ServerEntity_PhysicalObject> s_xList(SPAWNED_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_SpawnPoint* Kelto_ServerNode_SpawnPoint::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

void Kelto_ServerNode_SpawnPoint::FreeSpawnTypes()
{
    for (u32 u = 0; u < m_uNumSpawnTypes; ++u)
        delete m_ppxSpawnTypes[u];
    delete[] m_ppxSpawnTypes;
    // Pointer and count are cleared together, so a second call finds nothing left to free.
    // SetNumSpawnTypes and the destructor both rely on this.
    m_ppxSpawnTypes = nullptr;
    m_uNumSpawnTypes = 0;
}

// Replaces the whole array: existing records are deleted, not carried over, even if the count is
// unchanged.
void Kelto_ServerNode_SpawnPoint::SetNumSpawnTypes(u32 uCount)
{
    FreeSpawnTypes();
    if (uCount == 0)
        return;
    m_ppxSpawnTypes = KELTO_NEW Kelto_SpawnTypeBlueprintAndWeight*[uCount];
    for (u32 u = 0; u < uCount; ++u)
        m_ppxSpawnTypes[u] = CreateSpawnType();
    // Set after the loop, once every slot holds a record, because FreeSpawnTypes deletes as many
    // entries as this count says.
    m_uNumSpawnTypes = uCount;
}

bool Kelto_ServerNode_SpawnPoint::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_SpawnPoint ||
           Kelto_ServerNode_OrientedNode::IsClassification(usClassification);
}

bool Kelto_ServerNode_SpawnPoint::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_NUM_IN_PLAY: rxOut = Kelto_Any_Type(m_iInPlayCount); return true;
    case PROPERTY_TOTAL_NUM_SPAWNED: rxOut = Kelto_Any_Type(m_iTotalSpawned); return true;
    default: return Kelto_ServerNode_OrientedNode::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

void Kelto_ServerNode_SpawnPoint::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerNode_OrientedNode::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_NUM_IN_PLAY, Kelto_Any_Type(m_iInPlayCount), uPROPERTY_KIND_INTEGER,
                       uPROPERTY_READ_ONLY, "Num In Play", "The number of spawned entities currently in play.");
    rxSink.AddProperty(PROPERTY_TOTAL_NUM_SPAWNED, Kelto_Any_Type(m_iTotalSpawned), uPROPERTY_KIND_INTEGER,
                       uPROPERTY_READ_ONLY, "Total Num Spawned",
                       "The total number of entities this object has spawned.");
}

// Tests both limits, where -1 lifts a limit and the ignore flag lifts the in-play one alone. With
// 2 of 2 in play and 4 of 10 spawned, the answer is false, but true with the flag set; at 10 of 10
// spawned the flag no longer helps.
bool Kelto_ServerNode_SpawnPoint::QuotaAllows(bool bIgnoreInPlayQuota) const
{
    const bool bInPlay = bIgnoreInPlayQuota || m_iMaxInPlay == iNO_LIMIT || m_iInPlayCount < m_iMaxInPlay;
    const bool bTotal = m_iMaxToSpawn == iNO_LIMIT || m_iTotalSpawned < m_iMaxToSpawn;
    return bInPlay && bTotal;
}

bool Kelto_ServerNode_SpawnPoint::TimeBetweenSpawnsElapsed() const
{
    // The comparison is strict, so a gap exactly equal to the interval has not yet elapsed.
    // HandleSpawnMessage does not consult this test.
    return Kelto_Timers::GetSyncedTime() - m_fLastSpawnTime > m_fTimeBetweenSpawns;
}

bool Kelto_ServerNode_SpawnPoint::IsBlueprintAllowed(const Kelto_Blueprint* pxBlueprint)
{
    // An empty type list places no restriction, and since this comes first even a null blueprint
    // passes then.
    if (m_uNumSpawnTypes == 0)
        return true;
    if (!pxBlueprint)
        return false;
    for (u32 u = 0; u < m_uNumSpawnTypes; ++u)
    {
        const Kelto_SpawnTypeBlueprintAndWeight* pxType = m_ppxSpawnTypes[u];
        // A blueprint passes if it is one of the listed ones or descends from one of them.
        if (pxBlueprint->GetHashID() == pxType->m_uBlueprintHash ||
            pxBlueprint->IsChildOf(pxType->m_uBlueprintTypeHash, pxType->m_uBlueprintHash, false))
            return true;
    }
    return false;
}

bool Kelto_ServerNode_SpawnPoint::EnsureSpawnTypeSchemeFunctor()
{
    // Made on first need because the scheme and the type count may arrive with the chunk, after
    // construction. It is then kept, so a scheme's progress through the types lasts between
    // spawns.
    if (!m_pxSpawnTypeSchemeFunctor)
        m_pxSpawnTypeSchemeFunctor = Kelto_SpawnTypeSchemeFunctor::Create(m_eSpawnTypeScheme, m_uNumSpawnTypes);
    return m_pxSpawnTypeSchemeFunctor != nullptr;
}

Kelto_EntityCreationData* Kelto_ServerNode_SpawnPoint::CreateEntityCreationData()
{
    return KELTO_NEW Kelto_EntityCreationData;
}

void Kelto_ServerNode_SpawnPoint::DestroyEntityCreationData(Kelto_EntityCreationData* pxData) { delete pxData; }

Kelto_SpawnTypeBlueprintAndWeight* Kelto_ServerNode_SpawnPoint::CreateSpawnType()
{
    return KELTO_NEW Kelto_SpawnTypeBlueprintAndWeight;
}

// Fills the data in one of two ways. If the message names a blueprint by both hashes, that one is
// used, subject to the type restriction; otherwise the scheme picks one of the point's own types.
// False means that nothing should be spawned, though some fields may already have been written.
bool Kelto_ServerNode_SpawnPoint::FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData,
                                                                const Kelto_Message& xMessage)
{
    Kelto_SpawnRequest xRequest;
    xRequest.Read(xMessage);
    // If either hash is zero the message counts as naming no blueprint, and its behaviour tree
    // hash is then ignored in favour of the picked type's.
    if (xRequest.m_uBlueprintTypeHash != 0 && xRequest.m_uBlueprintHash != 0)
    {
        pxData->m_uBlueprintTypeHash = xRequest.m_uBlueprintTypeHash;
        pxData->m_uBlueprintHash = xRequest.m_uBlueprintHash;
        pxData->m_pxBlueprint = Kelto_Blueprint_System::GetBlueprint(pxData->m_uBlueprintTypeHash,
                                                                     pxData->m_uBlueprintHash);
        if (!pxData->m_pxBlueprint)
        {
            KELTO_ASSERTF(false,
                          "FillEntityCreationDataFromMsg - failed to get blueprint from (TypeHash:0x%x), (BPHash:0x%x)",
                          pxData->m_uBlueprintTypeHash, pxData->m_uBlueprintHash);
            return false;
        }
        pxData->m_uBehaviourTreeHash = xRequest.m_uBehaviourTreeHash;
        // The list is consulted just when this point restricts requests to its types; otherwise
        // any blueprint that was found will do.
        if (!RestrictsToSpawnTypes() || IsBlueprintAllowed(pxData->m_pxBlueprint))
            return true;
        KELTO_ASSERT(false,
                     "FillEntityCreationDataFromMsg - requested blueprint does not match the blueprints on the SpawnPoint");
        return false;
    }
    if (m_uNumSpawnTypes == 0)
    {
        KELTO_ASSERT(false, "FillEntityCreationDataFromMsg - no blueprint set and SpawnPoint has no Types to Spawn");
        return false;
    }
    if (!EnsureSpawnTypeSchemeFunctor())
        return false;
    u32 uIndex = 0;
    if (!m_pxSpawnTypeSchemeFunctor->Pick(m_uNumSpawnTypes, m_ppxSpawnTypes, uIndex))
        return false;
    const Kelto_SpawnTypeBlueprintAndWeight* pxType = m_ppxSpawnTypes[uIndex];
    pxData->m_uBlueprintTypeHash = pxType->m_uBlueprintTypeHash;
    pxData->m_uBlueprintHash = pxType->m_uBlueprintHash;
    pxData->m_uBehaviourTreeHash = pxType->m_uBehaviourTreeHash;
    pxData->m_pxBlueprint = pxType->GetBlueprint();
    return pxData->m_pxBlueprint != nullptr;
}

Kelto_Entity_Server* Kelto_ServerNode_SpawnPoint::CreateEntityToSpawn(const Kelto_Blueprint* pxBlueprint)
{
    const u32 uClassification =
        pxBlueprint ? (pxBlueprint->GetBlueprintValueUInt(BLUEPRINT_CLASSIFICATION_KEY, 0) & 0xFFFFu) : 0u;
    if (uClassification == 0)
    {
        KELTO_ASSERTF(false,
                      "CreateEntityToSpawn() The blueprint (hash:0x%x) you are trying to spawn has no Registry "
                      "Classification parameter set on it. It can't spawn.",
                      pxBlueprint ? pxBlueprint->GetHashID() : 0u);
        return nullptr;
    }
    Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(
        static_cast<u16>(uClassification), Kelto_Entity_System::GenerateGameCreatedGuid());
    if (!pxEntity)
        KELTO_ASSERTF(false, "CreateEntityToSpawn() - Failed to create a new spawned entity from classification (%u).",
                      uClassification);
    return pxEntity;
}

// Creates the entity, proves that it is a physical object, sets it up and counts it. Null means
// that nothing was added to the counts. The creation data still belongs to the caller, who passes
// it on to OnEntitySpawned.
Kelto_ServerEntity_PhysicalObject* Kelto_ServerNode_SpawnPoint::Spawn(Kelto_EntityCreationData* pxData)
{
    if (!pxData)
        return nullptr;
    Kelto_Entity_Server* pxEntity = CreateEntityToSpawn(pxData->m_pxBlueprint);
    if (!pxEntity)
        return nullptr;
    // ApplyOwnBlueprint, called during setup, takes no argument, so the entity must carry its
    // hashes before that step.
    pxEntity->SetBlueprintHash(pxData->m_uBlueprintHash);
    pxEntity->SetBlueprintTypeHash(pxData->m_uBlueprintTypeHash);
    // Looking the GUID up among the physical objects doubles as the type check.
    Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(pxEntity->GetGuid());
    if (!pxObject)
    {
        KELTO_ASSERT(false, "Spawn() - could not get Physical object from Kelto_Entity we just spawned. You should not "
                            "spawn anything that is not a PhysicalObject.");
        // The entity already exists at this point, so it has to be marked for destruction rather
        // than just forgotten.
        pxEntity->MarkForDestruction();
        return nullptr;
    }
    SetupSpawnedEntity(pxObject, pxData);
    AddInPlay(pxObject);
    return pxObject;
}

void Kelto_ServerNode_SpawnPoint::SetupSpawnedEntity(Kelto_ServerEntity_PhysicalObject* pxObject,
                                                     Kelto_EntityCreationData* pxData)
{
    pxObject->ApplyOwnBlueprint();
    // Brain settings apply just to objects whose brain is of this kind; others go straight on to
    // being placed.
    if (Kelto_PhysicalObject_VeskBrain* pxOwned = dynamic_cast<Kelto_PhysicalObject_VeskBrain*>(pxObject->GetBrain()))
    {
        if (Vesk_Brain* pxBrain = pxOwned->GetVeskBrain())
        {
            pxBrain->SetStartGS2Node(m_uGS2NodeGuid);
            pxBrain->SetGS2StartOption((m_uSpawnPointFlags & FLAG_TELEPORT_TO_GS2_NODE) != 0);
            // A hash of zero means no tree was asked for, so the brain keeps the one it has.
            if (pxData && pxData->m_uBehaviourTreeHash != 0)
                pxBrain->SetBehaviourTreeKey(pxData->m_uBehaviourTreeHash);
        }
    }
    const u32 uOwner =
        pxData && pxData->m_pxOwnerController ? pxData->m_pxOwnerController->GetGuid() : KELTO_GUID_UNREGISTERED;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // The owner is passed along, but the version of GetSpawnTransform here leaves that parameter
    // unnamed and unused.
    GetSpawnTransform(xPosition, xOrientation, uOwner);
    pxObject->Teleport(xPosition, xOrientation, false);
}

void Kelto_ServerNode_SpawnPoint::GetSpawnTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, u32)
{
    // The GS2 node supplies the place if the flag is set and the node can be found. In all other
    // cases, including a GUID that matches no node, the spawn point's own transform is used.
    if ((m_uSpawnPointFlags & FLAG_TELEPORT_TO_GS2_NODE) != 0)
    {
        if (Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(m_uGS2NodeGuid))
        {
            // The qualified name calls the base class's GetPosition directly, bypassing any
            // override in a derived class.
            rxPosition = pxNode->Kelto_ServerEntity_Node::GetPosition();
            rxOrientation = pxNode->GetOrientation();
            return;
        }
    }
    rxPosition = m_xPosition;
    rxOrientation = GetOrientation();
}

void Kelto_ServerNode_SpawnPoint::AddInPlay(Kelto_ServerEntity_PhysicalObject* pxObject)
{
    // The count goes up before the storage is resized, so the new entry's slot is the count minus
    // one. Going from 3 to 4 entries grows the array from 4 to 8 slots, and the GUID lands in slot
    // 3.
    ++m_iInPlayCount;
    ++m_iTotalSpawned;
    m_fLastSpawnTime = Kelto_Timers::GetSyncedTime();
    Kelto_SpawnerUtil::SetInPlayCapacity(m_puInPlayGuids, m_iInPlayCapacity, m_iInPlayCount, m_iInPlayCount);
    m_puInPlayGuids[m_iInPlayCount - 1] = pxObject->GetGuid();
    GetSpawnedObjectList().AddToList(pxObject, true);
    // With a limit of 3 the event fires on the third spawn, and the flag then holds it back until
    // the spawn counter is reset. It goes out before the spawned event, which OnEntitySpawned
    // fires later.
    if ((m_uSpawnPointFlags & FLAG_QUOTA_REACHED) == 0 && m_iTotalSpawned == m_iMaxToSpawn)
    {
        FireEvent(EVENT_QUOTA_REACHED);
        m_uSpawnPointFlags |= FLAG_QUOTA_REACHED;
    }
}

// Runs after Spawn has counted the object, so listeners to the spawned event see it included in
// the totals and already initialised.
void Kelto_ServerNode_SpawnPoint::OnEntitySpawned(Kelto_ServerEntity_PhysicalObject* pxObject,
                                                  Kelto_EntityCreationData* pxData)
{
    const u32 uOwner =
        pxData && pxData->m_pxOwnerController ? pxData->m_pxOwnerController->GetGuid() : KELTO_GUID_UNREGISTERED;
    pxObject->OnSpawned(uOwner, GetGuid());
    pxObject->PostLoadInitialise();
    FireEvent(EVENT_SPAWNED);
}

void Kelto_ServerNode_SpawnPoint::SetInPlayCapacity(s32 iCount)
{
    Kelto_SpawnerUtil::SetInPlayCapacity(m_puInPlayGuids, m_iInPlayCapacity, m_iInPlayCount, iCount);
}

u32 Kelto_ServerNode_SpawnPoint::GetInPlayGuid(s32 iIndex) const
{
    if (iIndex < 0 || iIndex >= m_iInPlayCount)
        return KELTO_GUID_UNREGISTERED;
    return m_puInPlayGuids[iIndex];
}

bool Kelto_ServerNode_SpawnPoint::RemoveInPlayGuid(u32 uGuid, bool bKilled)
{
    // The GUID is dropped before the handler runs because the handler tests whether the in-play
    // count has reached zero.
    if (!Kelto_SpawnerUtil::RemoveGuid(m_puInPlayGuids, m_iInPlayCount, uGuid))
        return false;
    HandleEntityGuidOutOfPlay(uGuid, bKilled);
    return true;
}

void Kelto_ServerNode_SpawnPoint::HandleEntityGuidOutOfPlay(u32 uGuid, bool bKilled)
{
    Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>& rxSpawned = GetSpawnedObjectList();
    Kelto_ServerEntity_PhysicalObject* pxEntityToRemove = rxSpawned.FindEntity(uGuid, false);
    if (!pxEntityToRemove)
        KELTO_ASSERT(false, "HandleEntityGuidOutOfPlay() - can't find entity to remove. This is a problem.");
    else
        rxSpawned.RemoveFromList(pxEntityToRemove);
    // The shared list is updated even for an inactive point; just the events and the exhausted
    // state are skipped.
    if (!IsActive())
        return;
    // No limit is treated as INT_MAX, and the subtraction is done in 64 bits so that it can't
    // overflow.
    const s64 lRemaining = s64(m_iMaxToSpawn == iNO_LIMIT ? INT_MAX : m_iMaxToSpawn) - m_iTotalSpawned;
    // Exhausted means that no spawns remain and nobody is left in play: with 5 of 5 spawned, it is
    // the departure of the last survivor that brings this about.
    if (lRemaining <= 0 && m_iInPlayCount == 0)
    {
        // The array is empty here, so this merely resizes it: a limit of 5 leaves 8 slots, and no
        // limit frees it.
        SetInPlayCapacity(m_iMaxInPlay);
        // The death is announced before the exhaustion it causes.
        if (bKilled)
            FireEvent(EVENT_ENTITY_DIED);
        FireEvent(EVENT_EXHAUSTED);
        m_uSpawnPointFlags |= FLAG_EXHAUSTED;
    }
    else if (bKilled)
        FireEvent(EVENT_ENTITY_DIED);
}

// The caller need not know which point made the entity. The search ends at the first point that
// held the GUID, and false means that none did.
bool Kelto_ServerNode_SpawnPoint::NotifyEntityOutOfPlay(u32 uGuid, bool bKilled)
{
    Kelto_HashedList<Kelto_ServerNode_SpawnPoint>& rxList = GetList();
    for (Kelto_HashedList_It<Kelto_ServerNode_SpawnPoint> xIt(&rxList, bKilled); !xIt.IsFinished(); xIt.Next())
        if (xIt.GetCurrent()->RemoveInPlayGuid(uGuid, bKilled))
            return true;
    return false;
}

void Kelto_ServerNode_SpawnPoint::RenderDebugText(u32)
{
    // The console server draws no text: only the node's screen position is refreshed.
    Kelto_ServerNode_OrientedNode::RenderDebugInfo();
}

void Kelto_ServerNode_SpawnPoint::RenderAllDebugInfo()
{
    Kelto_HashedList<Kelto_ServerNode_SpawnPoint>& rxList = GetList();
    for (Kelto_HashedList_It<Kelto_ServerNode_SpawnPoint> xIt(&rxList, true); !xIt.IsFinished(); xIt.Next())
    {
        Kelto_ServerNode_SpawnPoint* pxPoint = xIt.GetCurrent();
        if (pxPoint->IsActive() && (pxPoint->m_uSpawnPointFlags & FLAG_NO_DEBUG_TEXT) == 0)
            pxPoint->RenderDebugText(0xFFFFFFFFu);
    }
}

// The chunk stores just GUIDs, so the objects are looked up here and put on the shared list, where
// HandleEntityGuidOutOfPlay expects to find them. A GUID without an object is skipped but keeps
// its slot and stays in the count.
void Kelto_ServerNode_SpawnPoint::PostLoadInitialise()
{
    Kelto_ServerNode_OrientedNode::PostLoadInitialise();
    for (s32 i = 0; i < m_iInPlayCount; ++i)
    {
        const u32 uGuid = m_puInPlayGuids[i];
        if (uGuid == 0)
            continue;
        Kelto_ServerEntity_PhysicalObject* pxSpawedPhysObj = Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid);
        if (!pxSpawedPhysObj)
        {
            KELTO_ASSERTF(false, "PostLoadInitialise() - can not find PhysObject from InPlayGuid %u", uGuid);
            continue;
        }
        GetSpawnedObjectList().AddToList(pxSpawedPhysObj, true);
    }
}

// ---------------------------------------------------------------------------
// Messages

bool Kelto_ServerNode_SpawnPoint::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_ServerNode_OrientedNode::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_SPAWN: HandleSpawnMessage(*pxMessage); return true;
    case KELTO_MSG_SPAWNER_DESTROY_SPAWNED:
        // Each entity is sent a destruct message. Its GUID leaves the array when RemoveInPlayGuid
        // is called for it, not in this loop.
        for (s32 i = 0; i < m_iInPlayCount; ++i)
        {
            Kelto_Message* pxDestruct = Kelto_Network::AllocateMessage(KELTO_MSG_DESTRUCT, 0, 0);
            // An exhausted message pool (reported there) leaves the rest in play.
            if (!pxDestruct)
                break;
            pxDestruct->SetFromGuid(GetGuid());
            pxDestruct->SetToGuid(m_puInPlayGuids[i]);
            Kelto_Network::SendMessage(pxDestruct, true, true);
        }
        return true;
    case KELTO_MSG_SPAWNER_SET_MAX_IN_PLAY: HandleSetMaxInPlay(*pxMessage); return true;
    case KELTO_MSG_SPAWNER_SET_MAX_TO_SPAWN: HandleSetMaxToSpawn(*pxMessage); return true;
    case KELTO_MSG_SPAWNER_RESET_SPAWN_COUNTER:
        // With the total and both flags cleared, the point can spawn up to its limit again and
        // announce it again. Entities still in play remain counted as such.
        m_iTotalSpawned = 0;
        m_uSpawnPointFlags &= ~u32(FLAG_EXHAUSTED | FLAG_QUOTA_REACHED);
        return true;
    default: return Kelto_ServerNode_OrientedNode::HandleMessage(pxMessage);
    }
}

void Kelto_ServerNode_SpawnPoint::HandleSpawnMessage(const Kelto_Message& xMessage)
{
    if (!IsActive())
    {
        KELTO_ASSERT(false, "HandleMessage - we are currently inactive");
        return;
    }
    Kelto_SpawnRequest xRequest;
    // A message without any payload is dropped here without an assert.
    if (!xRequest.Read(xMessage))
        return;
    // Checked before any allocation; the message can waive the in-play limit but not the total.
    if (!QuotaAllows(xRequest.m_bIgnoreMaxInPlay))
    {
        KELTO_ASSERT(false, "HandleMessage - reached spawn quota - will not spawn");
        return;
    }
    Kelto_EntityCreationData* pxData = CreateEntityCreationData();
    if (!pxData)
    {
        KELTO_ASSERT(false, "HandleMessage - could not create EntityCreationData");
        return;
    }
    if (FillEntityCreationDataFromMsg(pxData, xMessage))
    {
        if (Kelto_ServerEntity_PhysicalObject* pxObject = Spawn(pxData))
            OnEntitySpawned(pxObject, pxData);
    }
    else
        KELTO_ASSERT(false, "HandleMessage - could not fill EntityCreationData");
    // Freed on success and failure alike, and not before OnEntitySpawned has read the owner from
    // it.
    DestroyEntityCreationData(pxData);
}

void Kelto_ServerNode_SpawnPoint::HandleSetMaxInPlay(const Kelto_Message& xMessage)
{
    bool bRelative = false;
    s32 iValue = 0;
    if (!Kelto_SpawnerUtil::ReadSetMax(xMessage, bRelative, iValue))
        return;
    // A relative change stays within 1 to 9999: a limit of 3 changed by -5 gives -2, which becomes
    // 1. An absolute value is stored as it comes, so -1 lifts the limit. Entities already in play
    // are not affected.
    m_iMaxInPlay = bRelative ? Kelto_SpawnerUtil::ClampS32(s64(m_iMaxInPlay) + iValue, 1, 9999) : iValue;
}

void Kelto_ServerNode_SpawnPoint::HandleSetMaxToSpawn(const Kelto_Message& xMessage)
{
    bool bRelative = false;
    s32 iValue = 0;
    if (!Kelto_SpawnerUtil::ReadSetMax(xMessage, bRelative, iValue))
        return;
    m_iMaxToSpawn = bRelative ? Kelto_SpawnerUtil::ClampS32(s64(m_iMaxToSpawn) + iValue, -1, 9999) : iValue;
    // A lowered limit can use up the point at once, with no later spawn or departure to notice it.
    // With 4 spawned and none in play, a new limit of 3 leaves -1 remaining, so the exhausted
    // event fires here, followed by the quota event below.
    if ((m_uSpawnPointFlags & FLAG_EXHAUSTED) == 0)
    {
        const s64 lRemaining = s64(m_iMaxToSpawn == iNO_LIMIT ? INT_MAX : m_iMaxToSpawn) - m_iTotalSpawned;
        if (lRemaining <= 0 && m_iInPlayCount == 0)
        {
            FireEvent(EVENT_EXHAUSTED);
            m_uSpawnPointFlags |= FLAG_EXHAUSTED;
        }
    }
    // AddInPlay can test for equality because it counts up one at a time; here the limit may drop
    // below the total, so the test has to be at least.
    if ((m_uSpawnPointFlags & FLAG_QUOTA_REACHED) == 0 && m_iMaxToSpawn != iNO_LIMIT && m_iTotalSpawned >= m_iMaxToSpawn)
    {
        FireEvent(EVENT_QUOTA_REACHED);
        m_uSpawnPointFlags |= FLAG_QUOTA_REACHED;
    }
}

// ---------------------------------------------------------------------------
// Chunk

bool Kelto_ServerNode_SpawnPoint::ReadSpawnTypes(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uCount)
{
    const u32 uMinBytes = uVersion >= 2 ? uMIN_TYPE_RECORD_BYTES : uINLINE_TYPE_BYTES;
    // Checked before anything is allocated, so a corrupt count can't ask for a huge array. The
    // product is 64-bit because a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass.
    if (u64(uCount) * uMinBytes > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_SpawnPoint::ReadFromChunkStream - %u spawn types exceed the %u bytes left",
                      uCount, xStream.GetBytesLeft());
        return false;
    }
    SetNumSpawnTypes(uCount);
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_SpawnTypeBlueprintAndWeight* pxType = m_ppxSpawnTypes[u];
        if (uVersion >= 2)
        {
            // After a failed record the array keeps its full length, and the records behind it
            // stay as they were created.
            if (!pxType->ReadFromChunkStream(xStream))
                return false;
        }
        else
        {
            xStream >> pxType->m_uBlueprintHash >> pxType->m_uBlueprintTypeHash;
            // These are defaults for the old layout. Version 1 stores its weights further on, and
            // ReadFromChunkStream fills them in there.
            pxType->m_fWeight = 1.0f;
            pxType->m_uBehaviourTreeHash = 0;
        }
    }
    return true;
}

// Reads every layout up to the current version. Versions 0 and 1 hold bare type hashes, version 1
// adds weights after the GUIDs, and later ones use full type records. An early return leaves the
// fields not yet reached at their earlier values.
void Kelto_ServerNode_SpawnPoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_OrientedNode::ReadFromChunkStream(xStream);
    if (uVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_SpawnPoint::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return;
    }
    f32 fSinceLastSpawn = 0.0f;
    u32 uNumTypes = 0;
    xStream >> m_uSpawnPointFlags >> m_iMaxToSpawn >> m_iMaxInPlay >> m_fTimeBetweenSpawns >> fSinceLastSpawn >>
        uNumTypes;
    // Up to version 3 the flag is switched on whatever the chunk says, so those points go on using
    // their GS2 node.
    if (uVersion <= 3)
        m_uSpawnPointFlags |= FLAG_TELEPORT_TO_GS2_NODE;
    // The chunk stores the time since the last spawn, not a clock reading, as the clock may differ
    // on loading. Saved at 100 with the last spawn at 97.5, it holds 2.5; loaded at 10, the last
    // spawn becomes 7.5.
    m_fLastSpawnTime = Kelto_Timers::GetSyncedTime() - fSinceLastSpawn;
    if (!ReadSpawnTypes(xStream, uVersion, uNumTypes))
        return;
    xStream >> m_uGS2NodeGuid;
    if (uVersion <= 2)
    {
        s32 iDiscarded = 0;
        // Up to version 2 there is one more word here. It has no use now but must be consumed, or
        // everything after it would be read four bytes early.
        xStream >> iDiscarded;
    }
    s32 iInPlay = 0;
    xStream >> m_iTotalSpawned >> iInPlay;
    // A negative count reads none; more GUIDs than bytes left is refused.
    if (iInPlay < 0)
        iInPlay = 0;
    if (u64(iInPlay) * 4u > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_SpawnPoint::ReadFromChunkStream - %d in-play GUIDs exceed the %u bytes left",
                      iInPlay, xStream.GetBytesLeft());
        // Clears the count along with the storage, so the two agree after the refusal.
        SetInPlayCapacity(0);
        return;
    }
    m_iInPlayCount = iInPlay;
    SetInPlayCapacity(m_iInPlayCount);
    for (s32 i = 0; i < m_iInPlayCount; ++i)
        xStream >> m_puInPlayGuids[i];
    if (uVersion == 1)
    {
        if (u64(m_uNumSpawnTypes) * 4u > xStream.GetBytesLeft())
            return;
        // The weights follow in the same order as the types read earlier, replacing the default of
        // 1.
        for (u32 u = 0; u < m_uNumSpawnTypes; ++u)
            xStream >> m_ppxSpawnTypes[u]->m_fWeight;
    }
    // Version 0 has no scheme field, so the point keeps the scheme it already had.
    if (uVersion >= 1)
        xStream >> m_eSpawnTypeScheme;
}

// Writes the current layout whatever version was loaded, in the order ReadFromChunkStream expects.
// A field added here needs a new version number and a matching branch there.
void Kelto_ServerNode_SpawnPoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_ServerNode_OrientedNode::WriteToChunkStream(xStream);
    xStream << m_uSpawnPointFlags << m_iMaxToSpawn << m_iMaxInPlay << m_fTimeBetweenSpawns
            << (Kelto_Timers::GetSyncedTime() - m_fLastSpawnTime) << m_uNumSpawnTypes;
    for (u32 u = 0; u < m_uNumSpawnTypes; ++u)
        m_ppxSpawnTypes[u]->WriteToChunkStream(xStream);
    xStream << m_uGS2NodeGuid << m_iTotalSpawned << m_iInPlayCount;
    for (s32 i = 0; i < m_iInPlayCount; ++i)
        xStream << m_puInPlayGuids[i];
    xStream << m_eSpawnTypeScheme;
}
