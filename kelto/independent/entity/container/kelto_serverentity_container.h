#ifndef KELTO_SERVERENTITY_CONTAINER_H
#define KELTO_SERVERENTITY_CONTAINER_H

// The server entity that places one container definition in the world: it owns the tree of
// server instances built from the definition, the state inputs of the root collection, an
// optional AI brain, the waypoint links its parts block, and the bookkeeping of its client
// counterpart. The client container entity of the same GUID owns the physics objects; this
// entity reads their state each frame through the client side's narrow interface. Every
// container entity is found by GUID in one list of 256 bins. Main thread only.

#include <vector>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/events/kelto_eventcontext.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_Container;
class Kelto_Container_Blueprint;
class Kelto_Container_BrainOwner;
class Kelto_ContainerStateMachine;
class Kelto_Physics_Object;
class Kelto_VolumeGroup;
class Kelto_ReportLimiter;
class Vesk_Brain;
struct Kelto_ApplyForceData;
struct Kelto_Msg_Container_PhysicsParam;

// Damage aimed at one part of a container.
struct Kelto_ContainerDamage
{
    f32 m_fAmount = 0.0f;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

struct Kelto_ContainerDamageResult
{
    f32 m_fHealthBefore = 0.0f;
    f32 m_fHealthAfter = 0.0f;
    f32 m_fPercentageBefore = 0.0f;
    f32 m_fPercentageAfter = 0.0f;
    bool m_bApplied = false;
    bool m_bHealthChanged = false;
    bool m_bStateChanged = false;
};

// Where a container made at run time starts, and how fast it moves then.
struct Kelto_ContainerPlacement
{
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xLinearVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xAngularVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// One navigation link that a part of the container blocks. The first three fields are the
// saved 8-byte entry; whether this entity has added its block to the link is run-time state,
// so that two containers on one link each add and remove only their own block.
struct Kelto_Container_LinkBlock
{
    static const u32 uSTREAM_SIZE = 8;

    u32 m_uUniqueID = 0;
    u16 m_usWaypointID = 0;
    u16 m_usLinkIndex = 0;
    bool m_bApplied = false;

    bool operator<(const Kelto_Container_LinkBlock& x) const
    {
        if (m_uUniqueID != x.m_uUniqueID)
            return m_uUniqueID < x.m_uUniqueID;
        if (m_usWaypointID != x.m_usWaypointID)
            return m_usWaypointID < x.m_usWaypointID;
        return m_usLinkIndex < x.m_usLinkIndex;
    }
    bool IsSameLink(const Kelto_Container_LinkBlock& x) const
    {
        return m_uUniqueID == x.m_uUniqueID && m_usWaypointID == x.m_usWaypointID && m_usLinkIndex == x.m_usLinkIndex;
    }
};

// What the server entity needs of the client container entity with its GUID. Without that entity
// the server entity reads no physics state and finds no blocked links. Set replaces the client
// container entities' own answers (tests); null restores them.
class Kelto_ServerEntity_Container_ClientSide
{
public:
    struct PhysicsEntry
    {
        u32 m_uUniqueID = 0;
        Kelto_Physics_Object* m_pxPhysics = nullptr;
    };
    // A mesh or waypoint blocker in the subtree of a client instance, as link blocking reads it.
    struct BlockingPart
    {
        u32 m_uUniqueID = 0;
        const Kelto_Container* m_pxDefinition = nullptr;
        bool m_bHasAnimation = false;
        Kelto_Physics_Object* m_pxPhysics = nullptr;
        // A waypoint blocker's volumes where the client part stands (its GetVolumeGroup); without
        // them the definition's own are tested.
        const Kelto_VolumeGroup* m_pxVolumes = nullptr;
    };

    // A mesh of the client tree as a radial force sees it.
    struct ForcePart
    {
        u32 m_uUniqueID = 0;
        const Kelto_Container* m_pxDefinition = nullptr;
        Kelto_Physics_Object* m_pxPhysics = nullptr;
        // The radius of the body's collision shape, 0 without one.
        f32 m_fRadius = 0.0f;
        // The collection that owns the mesh, and whether its client health part can still take damage
        // (present, without the client flag 0x20, above 0).
        u32 m_uCollectionID = 0;
        bool m_bCollectionHealthLive = false;
    };

    virtual ~Kelto_ServerEntity_Container_ClientSide() {}
    // False when there is no client container entity of the GUID.
    virtual bool GetPhysicsEntries(u32 uGuid, std::vector<PhysicsEntry>& raxEntries) = 0;
    // The meshes and waypoint blockers of the client instance's subtree (the instance first);
    // false when the client entity or the instance is missing.
    virtual bool GetBlockingParts(u32 uGuid, Kelto_Container_UniqueID uID, std::vector<BlockingPart>& raxParts) = 0;
    // The current animation time of the client mesh instance; false without one.
    virtual bool GetMeshAnimationTime(u32 uGuid, Kelto_Container_UniqueID uID, f32& rfTime) = 0;
    // The client instance with the ID, whose state the server's constraints copy; null without one.
    virtual const Kelto_ClientContainerInstance* FindClientInstance(u32 uGuid, Kelto_Container_UniqueID uID) = 0;

    // The bounding sphere of the client instance; false without one.
    virtual bool GetPartBoundingSphere(u32, Kelto_Container_UniqueID, f32&, Kelto_Vector_3&) { return false; }
    // The meshes of the client root instance; false without a client root instance.
    virtual bool GetForceParts(u32, std::vector<ForcePart>&) { return false; }
    // The client entity's radial impulse on its physics objects; its result.
    virtual bool ApplyRadialImpulse(u32, const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Vector_3&,
                                    const Kelto_ApplyForceData&, s32)
    {
        return false;
    }
    // Wakes the non-fixed dynamic bodies below the client collection (true when one woke), or
    // of the whole entity for ID -1.
    virtual bool WakeDynamicPhysics(u32, Kelto_Container_UniqueID) { return false; }
    // The handle the physics-constraint entity binds to for the attachment key; -1 without one.
    virtual s32 GetPartPhysicsHandle(u32, u32, bool) { return -1; }

    static void Set(Kelto_ServerEntity_Container_ClientSide* pxClientSide);
    static Kelto_ServerEntity_Container_ClientSide* Get();
};

class Kelto_ServerEntity_Container : public Kelto_Entity_Server, public Kelto_ServerContainerInstance_Owner
{
public:
    static const u32 uCHUNK_VERSION = 11;
    static const u32 uLINK_BLOCK_LIST_VERSION = 1;
    static const u32 uLIST_LOG2_BINS = 8;
    static const u16 EVENT_DESTRUCTION_TIME = 119;
    // Events 15 + t stand for t percent of health.
    static const u16 EVENT_HEALTH_THRESHOLD_FIRST = 15;
    static const u16 EVENT_HEALTH_THRESHOLD_LAST = 114;
    static const u32 uMAX_NUM_HEALTH_PER_CONTAINER = 32;
    static const u32 uCHANGE_HEALTH_BYTES = 8;
    static const u32 uOVERRIDE_STATE_BYTES = 40;
    enum : u32
    {
        CONTAINER_FLAG_CREATED_ON_CLIENTS = 0x001u,
        CONTAINER_FLAG_IN_PERIODIC_LIST = 0x002u,
        CONTAINER_FLAG_PHYSICS_MOVING = 0x004u,
        CONTAINER_FLAG_DROP_INITIAL_VELOCITIES = 0x008u,
        CONTAINER_FLAG_HAS_LIVE_HEALTH = 0x010u,
        CONTAINER_FLAG_LIVE_HEALTH_VALID = 0x020u,
        CONTAINER_FLAG_HAS_BRAIN = 0x040u,
        CONTAINER_FLAG_EXTERNAL_CONTROL = 0x080u,
        CONTAINER_FLAG_HAS_HEALTH_PARTS = 0x100u,
        CONTAINER_FLAG_CLIENT_A = 0x200u,
        CONTAINER_FLAG_CLIENT_B = 0x400u,
    };
    enum : u32
    {
        PROPERTY_POSITION = 0x02A6AF24u,
        PROPERTY_ORIENTATION = 0x359CD9F5u,
        PROPERTY_FORWARD = 0xEDF9833Fu,
        PROPERTY_UP = 0x288598ABu,
        PROPERTY_RIGHT = 0x8EECF456u,
    };
    struct InitialVelocities
    {
        Kelto_Vector_3 m_xLinear = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 m_xAngular = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    };

    explicit Kelto_ServerEntity_Container(u32 uGuid);
    ~Kelto_ServerEntity_Container() override;

    // The engine's creator in the container registry.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerEntity_Container* CreateFromChunkStream(u32 uGuid, Kelto_Chunk_Stream& xStream);
    // Run-time creation, on the server only; the entity is told to every client.
    static Kelto_ServerEntity_Container* CreateServerEntity(u32 uContainerHash, const Kelto_Container_InputState& xInputs,
                                                            const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation);
    static Kelto_ServerEntity_Container* CreateServerEntity(u32 uContainerHash, const Kelto_Container_InputState& xInputs,
                                                            const Kelto_ContainerPlacement& xPlacement);
    // 999 finds nothing.
    static Kelto_ServerEntity_Container* FindByGUID(u32 uGuid, bool bSkipMarked);
    static Kelto_HashedList<Kelto_ServerEntity_Container>* GetList();
    // The reports of level messages whose payload is too short or names an input past the inputs.
    static Kelto_ReportLimiter& GetPayloadReportLimiter();
    // The debug output of every container, and of those an AI drives.
    static void DoRenderDebugInfo();
    static void DoRenderAIControlledDebugInfo();

    // The entity base's operations.
    void PreDestructionShutdown() override;
    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void Activate() override;
    void Deactivate() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    // Clients may only ask for the creation message; level logic sends everything else.
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    // Every container has a creation message: joining players are sent it.
    bool HasClientCreateMessage() override { return true; }
    void SendCreateMessage(u32 uToGuid, bool bGuaranteed) override;
    void SendClientUpdate() override;

    // State inputs from outside.
    void ChangeInputState(const Kelto_Container_InputState& xNew);
    void OverrideInputState(u32 uCollectionID, const Kelto_Container_InputState& xNew, bool bHeld);
    bool ForceInstanceOff(u32 uUniqueID, bool bTellClients);
    u32 CalculateNumForcedOffInstanceParam() const;
    u32 GetNumForcedOffInstanceParam() const { return m_uNumForcedOffInstanceParam; }

    // Damage, health and forces.
    bool ApplyDamage(Kelto_ContainerDamageResult& rxResult, const Kelto_ContainerDamage& xDamage, u32 uUniqueID,
                     bool bTellClients, Kelto_ContainerInstanceVisitor* pxPreListener = nullptr,
                     Kelto_ContainerInstanceVisitor* pxChangeListener = nullptr,
                     Kelto_ContainerInstanceVisitor* pxPostListener = nullptr);
    virtual bool ApplyDamageAtPosition(u32 uUniqueID, f32 fAmount, const Kelto_Vector_3& xPosition, bool bTellClients);
    void RestoreHealth(Kelto_Message* pxMessage);
    virtual bool ApplyRadialForce(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xFirst, const Kelto_Vector_3& xSecond,
                                  const Kelto_ApplyForceData& xParams, u32 uSenderGuid, s32 iPhysicsHandle);
    virtual bool ApplyLinearForce(Kelto_Message* pxMessage);
    bool HasLiveHealth();
    bool IsDamageable(u32 uUniqueID);
    f32 GetHealth(u32 uUniqueID);
    f32 GetMaxHealth(u32 uUniqueID);
    f32 GetHealthPercentage(u32 uUniqueID);

    // Replication.
    u32 WritePhysicsParams(Kelto_Chunk_Stream& rxStream, u32 uMaxItems);
    u32 WriteFloatParams(Kelto_Chunk_Stream& rxStream, u32 uMaxItems);
    u32 WriteForcedOffInstanceParams(Kelto_Chunk_Stream& rxStream, u32 uMaxItems);
    u32 WriteOverrideStates(Kelto_Chunk_Stream& rxStream, u32 uMaxItems);
    u32 WriteSharedMeshCachedData(Kelto_Chunk_Stream& rxStream, u32 uMaxItems);
    // Fills up to the count of records; answers how many it filled.
    u32 WritePhysicsParamArray(Kelto_Msg_Container_PhysicsParam* pxArray, u32 uNumToWrite) const;
    Kelto_Vector_3 GetAveragePhysicsPosition() const;
    u32 GetNumPhysicsParam() const { return m_uNumPhysicsParam; }
    u32 GetNumOverrideStatesToSend() const { return m_uNumOverrideStatesToSend; }
    u32 GetNumSharedMeshCachedData() const { return m_uNumSharedMeshCachedData; }
    bool GetPartVelocities(u32 uUniqueID, Kelto_Vector_3& rxLinear, Kelto_Vector_3& rxAngular, bool bUseInitial) const;
    void AttachConstraint(u32 uConstraintGuid);
    bool HasAttachedConstraint(u32 uConstraintGuid) const;
    u32 GetNumAttachedConstraints() const;
    void RefreshAttachedConstraints();
    s32 GetPartPhysicsHandle(u32 uAttachmentKey, bool bSecond) const;
    void WakeDynamicPhysics();
    void RaiseContainerEvents();
    // The entity's entry, its root entry, the unique-ID and the mesh-animation entries, the first
    // time events run with an empty context.
    void FillEventContext();

    // Part queries by unique ID.
    Kelto_ServerContainerInstance* GetServerInstance(u32 uUniqueID) const;
    Kelto_Physics_Object* GetPartPhysicsObject(u32 uUniqueID) const;
    const Kelto_Container_StoredPhysicsParam* GetStoredPhysicsParam(u32 uUniqueID) const;
    Kelto_Vector_3 GetPartPosition(u32 uUniqueID) const;
    Kelto_Quat GetPartOrientation(u32 uUniqueID) const;
    s32 GetPartPhysicsHandleByID(u32 uUniqueID) const;
    Kelto_Vector_3 GetPartCentre(u32 uUniqueID) const;
    Kelto_Matrix_3x3 GetPartPhysicsOrientation(u32 uUniqueID) const;
    Kelto_Vector_3 GetPartPhysicsLinearVelocity(u32 uUniqueID) const;
    Kelto_Vector_3 GetPartLinearVelocity(u32 uUniqueID) const;
    Kelto_Vector_3 GetPartAngularVelocity(u32 uUniqueID) const;
    // True without a body.
    bool IsPartFixed(u32 uUniqueID) const;
    // Without a body 1, or 0 for the inverse.
    f32 GetPartMass(u32 uUniqueID, bool bInverse) const;
    // An empty box without a body.
    Kelto_Bounding_Box GetPartBounds(u32 uUniqueID) const;
    // The world transform in the space of the part's client animation; false (reported) without
    // the client entity or the animation.
    bool GetPartLocalTransform(u32 uUniqueID, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                               Kelto_Vector_3& rxLocalPosition, Kelto_Matrix_3x3& rxLocalOrientation) const;
    // Every body of the client entity keeps clear of the body with that handle.
    void SetPartsNoCollisionHandle(s32 iHandle);
    // A blueprint part among the root collection's children of that blueprint type (0: the first):
    // of the root's definition, or of the children the client root instance has now (none without
    // the client entity or its tree).
    const Kelto_Container_Blueprint* GetBlueprintPart(u32 uBlueprintTypeHash, bool bFromDefinition = true) const;
    const Kelto_ContainerStateMachine* GetRootStateMachine() const;

    // Own operations.
    virtual void CreateAndInitialiseBrain();
    virtual void DestroyBrain();
    virtual void ApplyWaypointLinkBlock(const Kelto_Container_LinkBlock& xBlock, u32 uUniqueID,
                                        const Kelto_Container* pxDefinition, bool bBlock);
    virtual u32 GetExtraCreateDataSize() const { return 0; }
    virtual void WriteExtraCreateData(u8*) const {}
    virtual Vesk_Brain* CreateBrain();
    virtual void DeleteBrain(Vesk_Brain* pxBrain);
    virtual void OnPreStateChange() {}
    virtual void OnPostStateChange();
    virtual void UpdateUpdatableState();

    // The tree's owner.
    u32 GetOwnerGUID() const override { return GetGuid(); }
    bool IsOwnerActive() const override { return const_cast<Kelto_ServerEntity_Container*>(this)->IsActive(); }
    Kelto_EventContextCollection* GetOwnerEventContext() override;
    bool SetPartLinkBlocks(Kelto_ServerContainerInstance& rxInstance, bool bBlock) override;

    Kelto_ServerContainerInstance_Collection* GetOrCreateServerInstance(bool bApplyInputs);
    void ReleaseServerInstance();
    void ScanPhysics(bool bForce);
    // The bodies of the client entity of this GUID, from its physics blocks in increasing
    // unique-ID order (else from the client side's answer); false without either.
    bool GetClientPhysicsEntries(std::vector<Kelto_ServerEntity_Container_ClientSide::PhysicsEntry>& raxEntries) const;
    void SetDestructionTime(f32 fSeconds);

    // Link blocking.
    bool SetPartLinkBlocks(u32 uUniqueID, const Kelto_Container* pxDefinition, bool bBlock);
    bool ComputeLinkBlocks(u32 uUniqueID, const Kelto_Container* pxDefinition);
    void SetAllLinkBlocks(bool bBlock);
    const Kelto_Collection_Vector<Kelto_Container_LinkBlock>& GetLinkBlocks() const { return m_xLinkBlocks; }
    s32 GetNumAppliedLinkBlocks() const { return m_iNumAppliedLinkBlocks; }

    // Brain.
    Vesk_Brain* GetBrain() const { return m_pxBrain; }
    Kelto_Container_BrainOwner* GetBrainInterface() const { return m_pxBrainInterface; }
    void SetBrainPaused(bool bPaused);

    // Teleports keep the tree where it is; the client side follows the base transform.
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, bool bTeleport);
    bool IsUnderExternalControl() const { return (m_uFlags & CONTAINER_FLAG_EXTERNAL_CONTROL) != 0; }
    void SetExternalControl(bool bOn);
    // The velocities the client side gives its physics at creation; null when there are none.
    const InitialVelocities* GetInitialVelocities() const { return m_pxInitialVelocities; }
    void SetInitialVelocities(const Kelto_Vector_3& xLinear, const Kelto_Vector_3& xAngular);
    // The client side calls this once it has applied the initial velocities.
    void DropInitialVelocities() { m_uFlags |= CONTAINER_FLAG_DROP_INITIAL_VELOCITIES; }

    u32 GetContainerHash() const { return m_uContainerHash; }
    void SetContainerHash(u32 uHash) { m_uContainerHash = uHash; }
    const Kelto_Vector_3& GetBasePosition() const { return m_xBasePosition; }
    const Kelto_Quat& GetBaseOrientation() const { return m_xBaseOrientation; }
    const Kelto_Container_InputState& GetInputState() const { return m_xInputState; }
    void SetInputState(const Kelto_Container_InputState& xInputs) { m_xInputState = xInputs; }
    Kelto_ServerContainerInstance_Collection* GetServerInstance() const { return m_pxServerInstance; }
    u32 GetNumFloatParamTotal() const { return m_uNumFloatParamTotal; }
    u32 GetNumDynamicPhysicsObjects() const { return m_uNumDynamicPhysicsObjects; }
    const Kelto_Vector_3& GetPlaneNormal() const { return m_xPlaneNormal; }
    const Kelto_Vector_3& GetPlanePoint() const { return m_xPlanePoint; }
    f32 GetDestructionTime() const { return m_fDestructionTime; }
    u32 GetContainerEntityFlags() const { return m_uFlags; }

protected:
    // The record's fields after the version word: false when what follows cannot be read.
    bool ReadRecordBody(Kelto_Chunk_Stream& xStream, u32 uVersion);

private:
    bool ReadLinkBlocks(Kelto_Chunk_Stream& xStream);
    void WriteLinkBlocks(Kelto_Chunk_Stream& xStream) const;
    void InsertLinkBlock(const Kelto_Container_LinkBlock& xBlock);
    u32 FindFirstLinkBlock(u32 uUniqueID) const;
    void PostToBrain(u16 usMessageID);
    void SyncFromClientSide(bool bAnimationTimes);
    bool HandleInputMessage(Kelto_Message* pxMessage);
    void FireHealthThresholds(f32 fPercentageBefore, f32 fPercentageAfter);
    void SendToClients(u16 usID, const void* pData, u32 uSize, bool bGuaranteed);
    Kelto_ServerContainerInstance_Health* FindHealthFor(u32 uUniqueID, const char* szWhat) const;
    bool PassDamageOn(Kelto_ServerContainerInstance_Collection& rxCollection, const Kelto_ContainerDamage& xDamage,
                      bool bTellClients, Kelto_ContainerInstanceVisitor* pxPre, Kelto_ContainerInstanceVisitor* pxChange,
                      Kelto_ContainerInstanceVisitor* pxPost);
    static Kelto_ServerEntity_Container* Spawn(u32 uContainerHash, const Kelto_Container_InputState& xInputs,
                                               const Kelto_ContainerPlacement& xPlacement, bool bVelocities);

    u32 m_uContainerHash;
    Kelto_Vector_3 m_xBasePosition;
    Kelto_Quat m_xBaseOrientation;
    Kelto_Container_BrainOwner* m_pxBrainInterface;
    Vesk_Brain* m_pxBrain;
    InitialVelocities* m_pxInitialVelocities;
    u32 m_uFlags;
    Kelto_Collection_Vector<Kelto_Container_LinkBlock> m_xLinkBlocks;
    s32 m_iNumAppliedLinkBlocks;
    Kelto_Container_InputState m_xInputState;
    u32 m_uNumDynamicPhysicsObjects;
    u32 m_uLastPhysicsScanFrame;
    Kelto_ServerContainerInstanceContext m_xInstanceContext;
    Kelto_ServerContainerInstance_Collection* m_pxServerInstance;
    u32 m_uNumFloatParamTotal;
    u32 m_uNumForcedOffInstanceParam;
    f32 m_fDestructionTime;
    Kelto_Vector_3 m_xPlaneNormal;
    Kelto_Vector_3 m_xPlanePoint;
    Kelto_EventContextCollection m_xEventContext;
    Kelto_Collection_HashTable<u32, u32>* m_pxAttachedConstraints;
    // Set while the entity base activates after the first activation told the clients already.
    bool m_bCreateSentOnActivation;
};

#endif
