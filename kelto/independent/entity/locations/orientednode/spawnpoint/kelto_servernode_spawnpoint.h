#ifndef KELTO_SERVERNODE_SPAWNPOINT_H
#define KELTO_SERVERNODE_SPAWNPOINT_H

// A level-placed place that creates physical objects at run time (AI soldiers,
// vehicles, pickups): on a spawn message from level logic or for a spawn controller
// that picked it. It counts what it created that is still in play, keeps two quotas
// (in play at once, in total) and raises entity events that level data binds to wave
// logic. The spawnable-type record, the creation request and the type choosers are
// shared with the spawn controller.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"
#include "kelto/independent/network/kelto_message.h"

class Kelto_Blueprint;
class Kelto_Message;
class Kelto_PrimeSearch;
class Kelto_ServerEntity_PhysicalObject;
class Kelto_ServerNode_SpawnController;
class Kelto_ServerNode_SpawnPoint;

// One spawnable type with its weight.
class Kelto_SpawnTypeBlueprintAndWeight
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 1;

    Kelto_SpawnTypeBlueprintAndWeight() { Reset(); }
    virtual ~Kelto_SpawnTypeBlueprintAndWeight() {}
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream);
    // False when the record was refused: the stream no longer stands after it.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void Reset();
    virtual void CopyFrom(const Kelto_SpawnTypeBlueprintAndWeight& xOther);

    Kelto_Blueprint* GetBlueprint() const;

    f32 m_fWeight;
    u32 m_uBlueprintHash;
    u32 m_uBlueprintTypeHash;
    // 0 keeps the behaviour tree the blueprint names.
    u32 m_uBehaviourTreeHash;
};

// One spawn request. A queued request names its spawn point by GUID too, so that a point
// destroyed while the request waits is noticed when the request is finally spawned.
class Kelto_EntityCreationData
{
public:
    virtual ~Kelto_EntityCreationData() {}

    Kelto_ServerNode_SpawnController* m_pxOwnerController = nullptr;
    u32 m_uBlueprintTypeHash = 0;
    u32 m_uBlueprintHash = 0;
    Kelto_Blueprint* m_pxBlueprint = nullptr;
    u32 m_uBehaviourTreeHash = 0;
    Kelto_ServerNode_SpawnPoint* m_pxSpawnPoint = nullptr;
    u32 m_uSpawnPointGuid = KELTO_GUID_UNREGISTERED;

    void SetSpawnPoint(Kelto_ServerNode_SpawnPoint* pxPoint);
};

// The fields of a spawn message's payload; missing bytes keep the defaults.
struct Kelto_SpawnRequest
{
    static const u32 uENGINE_SIZE = 20;
    u32 m_uBlueprintHash = 0;
    u32 m_uBlueprintTypeHash = 0;
    u32 m_uBehaviourTreeHash = 0;
    u32 m_uSpawnPointGuid = KELTO_GUID_UNREGISTERED;
    bool m_bIgnoreMaxInPlay = false;
    bool m_bSpawnWhileInactive = false;

    // False when the message has no payload at all.
    bool Read(const Kelto_Message& xMessage);
    // Byte readers of the payload, for the game's wider record; false when the byte is beyond the data.
    static bool ReadU32At(const Kelto_Message& xMessage, u32 uOffset, u32& ruValue);
    static bool ReadByteAt(const Kelto_Message& xMessage, u32 uOffset, u8& rucValue);
};

// Chooses one of a spawner's types.
class Kelto_SpawnTypeSchemeFunctor
{
public:
    enum : s32
    {
        SCHEME_WEIGHTED = 0,
        SCHEME_PRIME_SEARCH = 1,
        SCHEME_SEQUENTIAL = 2,
    };
    virtual ~Kelto_SpawnTypeSchemeFunctor() {}
    virtual bool Pick(u32 uNumTypes, Kelto_SpawnTypeBlueprintAndWeight* const* ppxTypes, u32& ruIndex) = 0;
    s32 GetSchemeID() const { return m_iSchemeID; }

    // Null, reported, for an ID outside 0-2.
    static Kelto_SpawnTypeSchemeFunctor* Create(s32 iSchemeID, u32 uNumTypes);

protected:
    s32 m_iSchemeID = -1;
};

class Kelto_SpawnTypeSchemeFunctor_Weighted : public Kelto_SpawnTypeSchemeFunctor
{
public:
    Kelto_SpawnTypeSchemeFunctor_Weighted() { m_iSchemeID = SCHEME_WEIGHTED; }
    bool Pick(u32 uNumTypes, Kelto_SpawnTypeBlueprintAndWeight* const* ppxTypes, u32& ruIndex) override;
};

class Kelto_SpawnTypeSchemeFunctor_PrimeSearch : public Kelto_SpawnTypeSchemeFunctor
{
public:
    explicit Kelto_SpawnTypeSchemeFunctor_PrimeSearch(u32 uNumTypes);
    ~Kelto_SpawnTypeSchemeFunctor_PrimeSearch() override;
    Kelto_SpawnTypeSchemeFunctor_PrimeSearch(const Kelto_SpawnTypeSchemeFunctor_PrimeSearch&) = delete;
    Kelto_SpawnTypeSchemeFunctor_PrimeSearch& operator=(const Kelto_SpawnTypeSchemeFunctor_PrimeSearch&) = delete;
    bool Pick(u32 uNumTypes, Kelto_SpawnTypeBlueprintAndWeight* const* ppxTypes, u32& ruIndex) override;

private:
    Kelto_PrimeSearch* m_pxPrimeSearch;
    u32 m_uNumTypes;
};

class Kelto_SpawnTypeSchemeFunctor_Sequential : public Kelto_SpawnTypeSchemeFunctor
{
public:
    Kelto_SpawnTypeSchemeFunctor_Sequential() { m_iSchemeID = SCHEME_SEQUENTIAL; }
    bool Pick(u32 uNumTypes, Kelto_SpawnTypeBlueprintAndWeight* const* ppxTypes, u32& ruIndex) override;

private:
    u32 m_uNextIndex = 0;
};

class Kelto_ServerNode_SpawnPoint : public Kelto_ServerNode_OrientedNode
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 4;
    static const u32 REGISTRY_LOG2_BINS = 6;
    static const u32 SPAWNED_LOG2_BINS = 4;

    enum : u32
    {
        FLAG_HIDDEN_SPAWN = 0x01,
        FLAG_NO_DEBUG_TEXT = 0x02,
        FLAG_EXHAUSTED = 0x04,
        FLAG_QUOTA_REACHED = 0x08,
        FLAG_TELEPORT_TO_GS2_NODE = 0x10,
    };
    enum : u16
    {
        EVENT_ENTITY_DIED = 3,
        EVENT_EXHAUSTED = 120,
        EVENT_SPAWNED = 223,
        EVENT_QUOTA_REACHED = 250,
    };
    enum : u32
    {
        PROPERTY_NUM_IN_PLAY = 0x4C84F67Au,
        PROPERTY_TOTAL_NUM_SPAWNED = 0x6AE47A44u,
        // The blueprint's entity class ("Classification").
        BLUEPRINT_CLASSIFICATION_KEY = 0x16CA33E6u,
    };

    Kelto_ServerNode_SpawnPoint(u32 uGuid, u16 usClassification = KeltoEntityClass_SpawnPoint);
    ~Kelto_ServerNode_SpawnPoint() override;

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool SendsActivationToClients() override { return false; }

    virtual bool IsBlueprintAllowed(const Kelto_Blueprint* pxBlueprint);
    virtual Kelto_ServerEntity_PhysicalObject* Spawn(Kelto_EntityCreationData* pxData);
    virtual void OnEntitySpawned(Kelto_ServerEntity_PhysicalObject* pxObject, Kelto_EntityCreationData* pxData);
    virtual bool RemoveInPlayGuid(u32 uGuid, bool bKilled);
    virtual bool RestrictsToSpawnTypes() { return true; }
    virtual void RenderDebugText(u32 uARGB);
    virtual Kelto_EntityCreationData* CreateEntityCreationData();
    virtual void DestroyEntityCreationData(Kelto_EntityCreationData* pxData);
    virtual bool FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData, const Kelto_Message& xMessage);
    virtual void SetupSpawnedEntity(Kelto_ServerEntity_PhysicalObject* pxObject, Kelto_EntityCreationData* pxData);
    virtual void AddInPlay(Kelto_ServerEntity_PhysicalObject* pxObject);
    virtual Kelto_SpawnTypeBlueprintAndWeight* CreateSpawnType();
    virtual void GetSpawnTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation, u32 uOwnerGuid);

    bool QuotaAllows(bool bIgnoreInPlayQuota) const;
    bool TimeBetweenSpawnsElapsed() const;
    Kelto_Entity_Server* CreateEntityToSpawn(const Kelto_Blueprint* pxBlueprint);
    void HandleEntityGuidOutOfPlay(u32 uGuid, bool bKilled);
    u32 GetInPlayGuid(s32 iIndex) const;
    void SetInPlayCapacity(s32 iCount);
    // Makes the type scheme functor from the stored scheme ID when there is none yet.
    bool EnsureSpawnTypeSchemeFunctor();

    u32 GetSpawnPointFlags() const { return m_uSpawnPointFlags; }
    void SetSpawnPointFlags(u32 uFlags) { m_uSpawnPointFlags = uFlags; }
    u32 GetGS2NodeGuid() const { return m_uGS2NodeGuid; }
    void SetGS2NodeGuid(u32 uGuid) { m_uGS2NodeGuid = uGuid; }
    s32 GetMaxToSpawn() const { return m_iMaxToSpawn; }
    void SetMaxToSpawn(s32 iMax) { m_iMaxToSpawn = iMax; }
    s32 GetMaxInPlay() const { return m_iMaxInPlay; }
    void SetMaxInPlay(s32 iMax) { m_iMaxInPlay = iMax; }
    f32 GetTimeBetweenSpawns() const { return m_fTimeBetweenSpawns; }
    void SetTimeBetweenSpawns(f32 fTime) { m_fTimeBetweenSpawns = fTime; }
    f32 GetLastSpawnTime() const { return m_fLastSpawnTime; }
    void SetLastSpawnTime(f32 fTime) { m_fLastSpawnTime = fTime; }
    s32 GetSpawnTypeScheme() const { return m_eSpawnTypeScheme; }
    void SetSpawnTypeScheme(s32 iScheme) { m_eSpawnTypeScheme = iScheme; }
    s32 GetInPlayCapacity() const { return m_iInPlayCapacity; }
    s32 GetInPlayCount() const { return m_iInPlayCount; }
    s32 GetTotalSpawned() const { return m_iTotalSpawned; }
    u32 GetNumSpawnTypes() const { return m_uNumSpawnTypes; }
    Kelto_SpawnTypeBlueprintAndWeight* GetSpawnType(u32 uIndex) const
    {
        return uIndex < m_uNumSpawnTypes ? m_ppxSpawnTypes[uIndex] : nullptr;
    }
    // Replaces the types by uCount fresh records made by CreateSpawnType.
    void SetNumSpawnTypes(u32 uCount);

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerNode_SpawnPoint* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerNode_SpawnPoint>& GetList();
    static Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>& GetSpawnedObjectList();
    static bool NotifyEntityOutOfPlay(u32 uGuid, bool bKilled);
    static void RenderAllDebugInfo();

protected:
    Kelto_SpawnTypeSchemeFunctor* m_pxSpawnTypeSchemeFunctor;
    u32 m_uSpawnPointFlags;
    u32 m_uGS2NodeGuid;
    u32 m_uNumSpawnTypes;
    Kelto_SpawnTypeBlueprintAndWeight** m_ppxSpawnTypes;
    s32 m_iMaxToSpawn;
    s32 m_iMaxInPlay;
    f32 m_fTimeBetweenSpawns;
    f32 m_fLastSpawnTime;
    s32 m_eSpawnTypeScheme;
    s32 m_iInPlayCapacity;
    s32 m_iInPlayCount;
    s32 m_iTotalSpawned;
    u32* m_puInPlayGuids;

private:
    void FreeSpawnTypes();
    // Reads the type array of a chunk; false when a record was refused or the count exceeds the data.
    bool ReadSpawnTypes(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uCount);
    void HandleSpawnMessage(const Kelto_Message& xMessage);
    void HandleSetMaxInPlay(const Kelto_Message& xMessage);
    void HandleSetMaxToSpawn(const Kelto_Message& xMessage);
};

// Shared by spawn points and controllers.
namespace Kelto_SpawnerUtil
{
// (n / 4) * 4 + 4 entries for n > 0, none for 0; keeps the first min(count, capacity) GUIDs.
void SetInPlayCapacity(u32*& rpuGuids, s32& riCapacity, s32& riCount, s32 iNewCount);
// Moves the last entry into the found one's place; false when absent.
bool RemoveGuid(u32* puGuids, s32& riCount, u32 uGuid);
// The set-max values of messages 135 and 136: (relative flag, value); false without them.
bool ReadSetMax(const Kelto_Message& xMessage, bool& rbRelative, s32& riValue);
s32 ClampS32(s64 lValue, s32 iMin, s32 iMax);
} // namespace Kelto_SpawnerUtil

#endif
