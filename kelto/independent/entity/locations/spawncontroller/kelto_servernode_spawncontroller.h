#ifndef KELTO_SERVERNODE_SPAWNCONTROLLER_H
#define KELTO_SERVERNODE_SPAWNCONTROLLER_H

// A level-placed node that keeps a group of spawn points busy: every frame it counts a
// randomised delay down and, when its quotas allow, picks a type and a linked spawn point
// (scored against the target player) and has that point spawn. Level logic can ask it to
// spawn through the spawn message; requests its quotas block wait in a queue. It counts
// what it spawned and raises the wave events (the N-th spawn, the N-th death, quota
// reached, exhausted).

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/locations/orientednode/spawnpoint/kelto_servernode_spawnpoint.h"

class Kelto_ServerNode_SpawnController;

// One link of a controller to a spawn point; also its 12-byte chunk layout.
struct Kelto_SpawnPointLink
{
    u32 m_uSpawnPointGuid = KELTO_GUID_UNREGISTERED;
    f32 m_fWeight = 1.0f;
    // The weight when the point may spawn, else 0, from the last scoring.
    f32 m_fScore = 0.0f;
};

// One scoring pass of a controller's links against the target player.
class Kelto_SpawnPointChecker
{
public:
    // The view angle limit, pi / 2.
    static constexpr f32 fVIEW_ANGLE_LIMIT = 1.5707964f;

    explicit Kelto_SpawnPointChecker(Kelto_ServerNode_SpawnController* pxOwner) : m_pxOwnerController(pxOwner) {}
    virtual ~Kelto_SpawnPointChecker() {}
    virtual bool CheckCanSpawn(Kelto_ServerNode_SpawnPoint* pxPoint, bool bSkipTargetTests);
    virtual bool CheckViewAngle(Kelto_ServerEntity_PhysicalObject* pxTarget, Kelto_ServerNode_SpawnPoint* pxPoint,
                                f32 fLimit, bool bInView);
    virtual bool CheckDistance(Kelto_ServerEntity_PhysicalObject* pxTarget, Kelto_ServerNode_SpawnPoint* pxPoint);
    virtual bool CheckHidden(Kelto_ServerEntity_PhysicalObject* pxTarget, Kelto_ServerNode_SpawnPoint* pxPoint);
    virtual Kelto_ServerEntity_PhysicalObject* FindTarget();

    // The angle between the forward direction and the direction to the point; the cosine is
    // clamped so that rounding just past 1 still reads as straight ahead.
    static f32 AngleBetween(const Kelto_Vector_3& xForward, const Kelto_Vector_3& xDirection);

protected:
    Kelto_ServerNode_SpawnController* m_pxOwnerController;
};

// Chooses one of a controller's links by their scores.
class Kelto_SpawnPointSchemeFunctor
{
public:
    explicit Kelto_SpawnPointSchemeFunctor(Kelto_ServerNode_SpawnController* pxOwner) : m_pxOwnerController(pxOwner) {}
    virtual ~Kelto_SpawnPointSchemeFunctor() {}
    virtual bool Pick(u32& ruIndex) = 0;
    s32 GetSchemeID() const { return m_iSchemeID; }

protected:
    Kelto_ServerNode_SpawnController* m_pxOwnerController;
    s32 m_iSchemeID = -1;
};

class Kelto_SpawnPointSchemeFunctor_Weighted : public Kelto_SpawnPointSchemeFunctor
{
public:
    explicit Kelto_SpawnPointSchemeFunctor_Weighted(Kelto_ServerNode_SpawnController* pxOwner)
        : Kelto_SpawnPointSchemeFunctor(pxOwner)
    {
        m_iSchemeID = 0;
    }
    bool Pick(u32& ruIndex) override;
};

class Kelto_SpawnPointSchemeFunctor_PrimeSearch : public Kelto_SpawnPointSchemeFunctor
{
public:
    explicit Kelto_SpawnPointSchemeFunctor_PrimeSearch(Kelto_ServerNode_SpawnController* pxOwner);
    ~Kelto_SpawnPointSchemeFunctor_PrimeSearch() override;
    Kelto_SpawnPointSchemeFunctor_PrimeSearch(const Kelto_SpawnPointSchemeFunctor_PrimeSearch&) = delete;
    Kelto_SpawnPointSchemeFunctor_PrimeSearch& operator=(const Kelto_SpawnPointSchemeFunctor_PrimeSearch&) = delete;
    bool Pick(u32& ruIndex) override;

private:
    Kelto_PrimeSearch* m_pxPrimeSearch;
};

class Kelto_SpawnPointSchemeFunctor_Sequential : public Kelto_SpawnPointSchemeFunctor
{
public:
    explicit Kelto_SpawnPointSchemeFunctor_Sequential(Kelto_ServerNode_SpawnController* pxOwner)
        : Kelto_SpawnPointSchemeFunctor(pxOwner)
    {
        m_iSchemeID = 2;
    }
    bool Pick(u32& ruIndex) override;

private:
    u32 m_uNextIndex = 0;
};

class Kelto_ServerNode_SpawnController : public Kelto_ServerEntity_Node
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 6;
    static const u32 REGISTRY_LOG2_BINS = 5;

    enum : u32
    {
        FLAG_TEST_DISTANCE = 0x01,
        FLAG_TEST_IN_VIEW = 0x02,
        FLAG_TEST_OUT_OF_VIEW = 0x04,
        FLAG_EXHAUSTED = 0x08,
        FLAG_QUOTA_REACHED = 0x10,
        FLAG_MANUAL = 0x20,
    };
    enum : u16
    {
        EVENT_ENTITY_DIED = 3,
        EVENT_EXHAUSTED = 120,
        EVENT_NTH_SPAWN_BASE = 120,
        EVENT_SPAWNED = 223,
        EVENT_QUOTA_REACHED = 250,
        EVENT_NTH_DEATH_BASE = 250,
        NUMBERED_EVENT_LIMIT = 100,
    };
    enum : u32
    {
        PROPERTY_MAX_IN_PLAY = 0x00D43258u,
        PROPERTY_MAX_TO_SPAWN = 0xC57159ADu,
        PROPERTY_NUM_IN_PLAY = 0x4C84F67Au,
        PROPERTY_TOTAL_NUM_SPAWNED = 0x6AE47A44u,
    };

    Kelto_ServerNode_SpawnController(u32 uGuid, u16 usClassification = KeltoEntityClass_SpawnController);
    ~Kelto_ServerNode_SpawnController() override;

    void PreDestructionShutdown() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    virtual s32 GetMaxInPlay() { return m_iMaxInPlay; }
    virtual s32 GetSpawnsPerUpdate() { return m_iSpawnsPerUpdate; }
    virtual s32 GetMaxToSpawn() { return m_iMaxToSpawn; }
    virtual void SetMaxInPlay(s32 iValue) { m_iMaxInPlay = iValue; }
    virtual void SetMaxToSpawn(s32 iValue) { m_iMaxToSpawn = iValue; }
    virtual Kelto_EntityCreationData* CreateEntityCreationData();
    virtual void DestroyEntityCreationData(Kelto_EntityCreationData* pxData);
    virtual bool FillEntityCreationData(Kelto_EntityCreationData* pxData);
    virtual bool FillEntityCreationDataFromMsg(Kelto_EntityCreationData* pxData, const Kelto_Message& xMessage);
    virtual void AddInPlay(Kelto_ServerEntity_PhysicalObject* pxObject);
    virtual bool HaveValidFunctors();
    virtual bool IsReadyToSpawn();
    virtual bool ScoreSpawnPoints(const Kelto_Blueprint* pxBlueprint);
    virtual void SpawnFromCreationData(Kelto_EntityCreationData* pxData);
    virtual bool RemoveInPlayGuid(u32 uGuid, bool bKilled);
    virtual Kelto_SpawnTypeBlueprintAndWeight* CreateSpawnType();
    // The player the spawn points are tested against; none makes every target test pass.
    virtual Kelto_ServerEntity_PhysicalObject* FindSpawnTarget();

    bool IsQuotaBlocked(bool bIgnoreInPlayQuota);
    bool PickSpawnType(Kelto_Blueprint*& rpxBlueprint, u32& ruTypeHash, u32& ruIndex);
    void HandleEntityGuidOutOfPlay(u32 uGuid, bool bKilled);
    bool CreateSpawnTypeSchemeFunctor(s32 iSchemeID);
    bool CreateSpawnPointSchemeFunctor(s32 iSchemeID);
    s32 GetSpawnTypeSpawnSchemeID() const;
    s32 GetSpawnPointSpawnSchemeID() const;
    u32 GetInPlayGuid(s32 iIndex) const;
    void SetInPlayCapacity(s32 iCount);

    u32 GetNumSpawnPointLinks() const { return m_uNumSpawnPointLinks; }
    Kelto_SpawnPointLink* GetSpawnPointLinks() { return m_pxSpawnPointLinks; }
    void SetSpawnPointLinks(const Kelto_SpawnPointLink* pxLinks, u32 uCount);
    u32 GetNumSpawnTypes() const { return m_uNumSpawnTypes; }
    Kelto_SpawnTypeBlueprintAndWeight* GetSpawnType(u32 uIndex) const
    {
        return uIndex < m_uNumSpawnTypes ? m_ppxSpawnTypes[uIndex] : nullptr;
    }
    void SetNumSpawnTypes(u32 uCount);
    u32 GetControllerFlags() const { return m_uControllerFlags; }
    void SetControllerFlags(u32 uFlags) { m_uControllerFlags = uFlags; }
    f32 GetMinDistance() const { return m_fMinDistance; }
    f32 GetMaxDistance() const { return m_fMaxDistance; }
    void SetDistances(f32 fMin, f32 fMax)
    {
        m_fMinDistance = fMin;
        m_fMaxDistance = fMax;
    }
    f32 GetSpawnTimer() const { return m_fSpawnTimer; }
    void SetSpawnTimer(f32 fTimer) { m_fSpawnTimer = fTimer; }
    void SetTimeBetweenSpawns(f32 fMin, f32 fMax)
    {
        m_fMinTimeBetweenSpawns = fMin;
        m_fMaxTimeBetweenSpawns = fMax;
    }
    f32 GetMinTimeBetweenSpawns() const { return m_fMinTimeBetweenSpawns; }
    f32 GetMaxTimeBetweenSpawns() const { return m_fMaxTimeBetweenSpawns; }
    void SetSpawnsPerUpdate(s32 iValue) { m_iSpawnsPerUpdate = iValue; }
    s32 GetInPlayCount() const { return m_iInPlayCount; }
    s32 GetInPlayCapacity() const { return m_iInPlayCapacity; }
    s32 GetTotalSpawned() const { return m_iTotalSpawned; }
    s32 GetOutOfPlayCount() const { return m_iOutOfPlayCount; }
    u32 GetNumPendingSpawns() const { return m_xPendingSpawns.GetSize(); }
    // The base values, whatever the accessors above are made to answer.
    s32 GetBaseMaxInPlay() const { return m_iMaxInPlay; }
    s32 GetBaseMaxToSpawn() const { return m_iMaxToSpawn; }
    s32 GetBaseSpawnsPerUpdate() const { return m_iSpawnsPerUpdate; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerNode_SpawnController* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerNode_SpawnController>& GetList();
    static bool NotifyEntityOutOfPlay(u32 uGuid, bool bKilled);
    static void RenderAllDebugInfo();

protected:
    // Picks a linked point for the blueprint; null when none may spawn.
    Kelto_ServerNode_SpawnPoint* ChooseSpawnPoint(const Kelto_Blueprint* pxBlueprint);
    void CheckQuotaEvents();

    Kelto_SpawnPointSchemeFunctor* m_pxSpawnPointSchemeFunctor;
    Kelto_SpawnTypeSchemeFunctor* m_pxSpawnTypeSchemeFunctor;
    s32 m_iMaxInPlay;
    s32 m_iMaxToSpawn;
    s32 m_iSpawnsPerUpdate;
    u32 m_uNumSpawnTypes;
    u32 m_uNumSpawnPointLinks;
    f32 m_fMinTimeBetweenSpawns;
    f32 m_fMaxTimeBetweenSpawns;
    Kelto_SpawnTypeBlueprintAndWeight** m_ppxSpawnTypes;
    Kelto_SpawnPointLink* m_pxSpawnPointLinks;
    u32 m_uControllerFlags;
    f32 m_fMinDistance;
    f32 m_fMaxDistance;
    f32 m_fSpawnTimer;
    Kelto_Collection_Vector<Kelto_EntityCreationData*> m_xPendingSpawns;
    s32 m_iInPlayCapacity;
    s32 m_iInPlayCount;
    s32 m_iTotalSpawned;
    s32 m_iOutOfPlayCount;
    u32* m_puInPlayGuids;

private:
    void FreeSpawnTypes();
    void FreeLinks();
    void FreePendingSpawns();
    void HandleSpawnMessage(const Kelto_Message& xMessage);
    bool ReadSpawnTypes(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uCount);
};

#endif
