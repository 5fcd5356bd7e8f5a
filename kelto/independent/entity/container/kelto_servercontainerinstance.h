#ifndef KELTO_SERVERCONTAINERINSTANCE_H
#define KELTO_SERVERCONTAINERINSTANCE_H

// The server's view of one container entity: a tree of instances mirroring the definition's part
// tree. Collections hold their children's instances, run their state machines with their health
// and push the resulting inputs down; leaves keep health, stored physics state, animation time and
// constraint strength. Only collection, health, mesh, the two constraints and the waypoint blocker
// have server instances; every other part leaves an empty place among its parent's children.
// The tree is saved as one block inside the entity's record. Main thread only.

#include <map>
#include <new>

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_Chunk_Stream;
class Kelto_EventCache;
class Kelto_EventContextCollection;
class Kelto_Physics_Object;
class Kelto_ServerContainerInstance;
class Kelto_ServerContainerInstance_Collection;
class Kelto_ServerContainerInstance_Constraint;
class Kelto_ServerContainerInstance_Mesh;

// The stored physics state of a part instance.
struct Kelto_Container_StoredPhysicsParam
{
    static const u32 uSTREAM_SIZE = 52;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xLinearVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xAngularVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// One element of the array the entity gathers for replication.
struct Kelto_Container_GatheredPhysicsParam
{
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    u32 m_uUniqueID = 0;
};

// The transform of a collection's shared physics mesh that its client twin caches while the mesh
// is absent.
struct Kelto_Container_SharedMeshCachedData
{
    static const u32 uSTREAM_SIZE = 40;
    u32 m_uUniqueID = 0;
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xBodyPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// What a tree needs of the server container entity that owns it.
class Kelto_ServerContainerInstance_Owner
{
public:
    virtual ~Kelto_ServerContainerInstance_Owner() {}
    virtual u32 GetOwnerGUID() const = 0;
    virtual bool IsOwnerActive() const = 0;
    // The entity's event context, filled by the entity on first need; null when it has none.
    virtual Kelto_EventContextCollection* GetOwnerEventContext() = 0;
    // Applies or removes the waypoint link blocks of the instance; false when that failed.
    virtual bool SetPartLinkBlocks(Kelto_ServerContainerInstance& rxInstance, bool bBlock) = 0;

    // Raised by the block readers as they store the data.
    u32 m_uNumPhysicsParam = 0;
    u32 m_uNumOverrideStatesToSend = 0;
    u32 m_uNumSharedMeshCachedData = 0;
};

// The client side of the same container, which owns the physics objects, animations and physics
// constraints the server instances copy from. Without a client entity of the GUID boxes keep their
// cache and collections have no shared-mesh data to save. Set replaces the client container
// entities' own answers (tests); null restores them.
class Kelto_ServerContainerInstance_ClientTwins
{
public:
    virtual ~Kelto_ServerContainerInstance_ClientTwins() {}
    // The twin's mesh bounding box; false when there is no twin.
    virtual bool GetMeshBoundingBox(u32 uGuid, Kelto_Container_UniqueID uID, Kelto_Bounding_Box& rxBox) = 0;
    // The twin collection's shared-mesh data in use, when it has no shared physics child of its own.
    virtual bool GetSharedMeshCachedData(u32 uGuid, Kelto_Container_UniqueID uID,
                                         Kelto_Container_SharedMeshCachedData& rxData) = 0;
    // The remaining strength of the twin's physics constraint, -1 when it has none or it broke.
    virtual f32 GetConstraintStrength(const Kelto_ClientContainerInstance& xTwin) = 0;
    // The current world transforms of the frames on body A and body B; false unless the twin keeps
    // them (its flag 0x10000) and both frames are set.
    virtual bool GetConstraintBodyFrames(const Kelto_ClientContainerInstance& xTwin, Kelto_Vector_3 axPosition[2],
                                         Kelto_Quat axOrientation[2]) = 0;

    static void Set(Kelto_ServerContainerInstance_ClientTwins* pxTwins);
    static Kelto_ServerContainerInstance_ClientTwins* Get();
};

// Shared by every instance of one tree; a member of the owning entity.
class Kelto_ServerContainerInstanceContext
{
public:
    explicit Kelto_ServerContainerInstanceContext(Kelto_ServerContainerInstance_Owner* pxEntity = nullptr)
        : m_pxEntity(pxEntity)
    {
    }

    Kelto_ServerContainerInstance_Owner* GetEntity() const { return m_pxEntity; }
    Kelto_EventContextCollection* GetEventContext() const
    {
        return m_pxEntity ? m_pxEntity->GetOwnerEventContext() : nullptr;
    }

    // Collections whose event caches must be raised, in unique-ID order.
    std::map<u32, Kelto_ServerContainerInstance_Collection*> m_xPendingEvents;
    std::map<u32, Kelto_ServerContainerInstance_Constraint*> m_xConstraints;

private:
    Kelto_ServerContainerInstance_Owner* m_pxEntity;
};

// Filled while a tree initialises.
struct Kelto_ServerContainerInstance_InitContext
{
    u32 m_uNumFloatParam = 0;
    u32 m_uNumHealthParts = 0;
    Kelto_ServerContainerInstance_Owner* m_pxEntity = nullptr;
    u32 m_uGuid = 999;
};

class Kelto_ContainerInstanceVisitor
{
public:
    virtual void GetFilter(Kelto_ContainerTraversalMask& rxFilter) const { rxFilter = Kelto_ContainerTraversalMask(); }
    virtual ~Kelto_ContainerInstanceVisitor() {}
    virtual void Visit(Kelto_ServerContainerInstance& rxInstance) = 0;
};

class Kelto_ContainerInstanceIDVisitor
{
public:
    virtual ~Kelto_ContainerInstanceIDVisitor() {}
    virtual void Visit(Kelto_Container_UniqueID uID) = 0;
};

// Where debug lines would be drawn.
struct Kelto_ContainerDebugCursor
{
    f32 m_fX = 0.0f;
    f32 m_fY = 0.0f;
};

// The header of every record of the instance-data block.
struct Kelto_ServerContainerInstance_RecordHeader
{
    static const u32 uSTREAM_SIZE = 16;
    u16 m_usSize = 0;
    u16 m_usVersion = 0;
    u32 m_uUniqueID = 0;
    u32 m_uContainerHash = 0;
    u32 m_uClassification = 0;
};

class Kelto_ServerContainerInstance : public Kelto_ContainerInstance
{
public:
    enum : u32
    {
        FLAG_OFF = 0x1u,
        FLAG_FORCED_OFF = 0x2u,
        FLAG_BLOCKING = 0x4u,
        FLAG_LISTENS_FOR_MESH_ANIMS = 0x80000u,
    };
    static const s32 iINSTANCE_DATA_VERSION = 1;

    // The parent is not taken here: Initialise sets it.
    Kelto_ServerContainerInstance(const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext,
                                  Kelto_ServerContainerInstance* pxParent);
    ~Kelto_ServerContainerInstance() override;

    virtual void DebugRender(s32 iPassThrough, Kelto_ContainerDebugCursor& rxCursor) = 0;
    virtual void Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                            Kelto_ServerContainerInstance_InitContext& rxInit) = 0;
    virtual void WritePhysicsParams(Kelto_Chunk_Stream& rxStream) const;
    virtual void GatherPhysicsParams(Kelto_Container_GatheredPhysicsParam*& rpxCursor, u32& ruRemaining) const;
    virtual void WriteFloatParams(Kelto_Chunk_Stream& rxStream) const;
    virtual void WriteForcedOffInstanceParams(Kelto_Chunk_Stream& rxStream) const;
    virtual void WriteOverrideStates(Kelto_Chunk_Stream& rxStream) const;
    virtual void WriteSharedMeshCachedData(Kelto_Chunk_Stream& rxStream) const;
    virtual bool StorePhysicsParam(Kelto_Physics_Object* pxPhysics);
    virtual void ClampPosition(f32 fMinX, f32 fMaxX, f32 fMinY, f32 fMaxY, f32 fMinZ, f32 fMaxZ);
    virtual void ClearPhysicsParam();
    virtual bool GetVelocities(Kelto_Vector_3& rxLinear, Kelto_Vector_3& rxAngular) const;
    virtual bool GetPosition(Kelto_Vector_3& rxPosition) const;
    virtual const Kelto_Container_StoredPhysicsParam* GetPhysicsParam() const;
    virtual bool GetBoundingBox(Kelto_Bounding_Box& rxBox);
    virtual Kelto_ServerContainerInstance* FindInstance(u32 uRelativeID);
    virtual bool ForceOff();
    virtual void PreStateChange(Kelto_ContainerInstanceVisitor* pxVisitor);
    virtual bool SetInputState(const Kelto_Container_InputState& xInputState, Kelto_ContainerInstanceVisitor* pxVisitor);
    virtual void PostStateChange(Kelto_ContainerInstanceVisitor* pxVisitor);
    virtual const Kelto_Container_InputState& GetInputState() const;
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_ServerContainerInstance_Owner* pxEntity);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;
    virtual void TraverseFiltered(Kelto_ContainerInstanceVisitor& rxVisitor, const Kelto_ContainerTraversalMask& xFilter);
    virtual void TraverseFilteredConst(Kelto_ContainerInstanceVisitor& rxVisitor,
                                       const Kelto_ContainerTraversalMask& xFilter);
    virtual bool WatchesParentState() const;

    Kelto_ServerContainerInstanceContext* GetContext() const { return m_pxContext; }
    Kelto_ServerContainerInstance_Collection* GetParent() const { return m_pxParent; }
    u32 GetOwnerGUID() const { return m_uOwnerGUID; }
    f32 GetSwitchOnTime() const { return m_fSwitchOnTime; }
    bool IsOff() const { return GetFlag(FLAG_OFF); }
    bool IsForcedOff() const { return GetFlag(FLAG_FORCED_OFF); }
    bool IsBlocking() const { return GetFlag(FLAG_BLOCKING); }

    static void VisitTree(Kelto_ServerContainerInstance* pxRoot, Kelto_ContainerInstanceVisitor& rxVisitor);
    static Kelto_ServerContainerInstance* FindInstanceByUniqueID(Kelto_ServerContainerInstance* pxRoot, u32 uID);
    static Kelto_ServerContainerInstance_Collection* FindCollection(Kelto_ServerContainerInstance* pxRoot, u32 uID);
    static Kelto_ServerContainerInstance_Mesh* FindMesh(Kelto_ServerContainerInstance* pxRoot, u32 uID);
    static Kelto_ServerContainerInstance_Collection* FindOwningCollection(Kelto_ServerContainerInstance* pxRoot, u32 uID);
    static Kelto_ServerContainerInstance* FindByContainerHash(Kelto_ServerContainerInstance* pxCollection, u32 uHash);

    bool SetWaypointBlocking(bool bOn);
    void UpdateWaypointBlocking(bool bOn);

    static bool MarkPendingEvents(Kelto_ServerContainerInstanceContext& rxContext,
                                  Kelto_ServerContainerInstance_Collection* pxInstance, bool bWithParents,
                                  bool bWithChildCollections);
    static void RemovePendingEvents(Kelto_ServerContainerInstanceContext& rxContext,
                                    Kelto_ServerContainerInstance_Collection* pxInstance);
    static void RaisePendingEvents(Kelto_ServerContainerInstanceContext& rxContext,
                                   Kelto_EventContextCollection& rxEventContext);

    static bool RegisterConstraint(Kelto_ServerContainerInstanceContext& rxContext,
                                   Kelto_ServerContainerInstance_Constraint* pxConstraint);
    static bool UnregisterConstraint(Kelto_ServerContainerInstanceContext& rxContext,
                                     Kelto_ServerContainerInstance_Constraint* pxConstraint);
    static void VisitConstraints(Kelto_ServerContainerInstanceContext& rxContext, Kelto_ContainerInstanceVisitor& rxVisitor);
    static void VisitConstraintIDs(Kelto_ServerContainerInstanceContext& rxContext,
                                   Kelto_ContainerInstanceIDVisitor& rxVisitor);

    static void WriteInstanceData(Kelto_Chunk_Stream& rxStream, const Kelto_ServerContainerInstance* pxRoot);
    // Reads no further than the stream's end; without a tree every record is skipped.
    static void ReadInstanceData(Kelto_Chunk_Stream& rxStream, Kelto_ServerContainerInstance* pxRoot,
                                 Kelto_ServerContainerInstance_Owner* pxEntity);

    // The colour an instance's debug lines are drawn in.
    u32 GetDebugColour() const { return IsOff() ? 0xFFFF0000u : 0xFFFFFFFFu; }
    // The "Trv: %08X/%08X" values: -1 for a mask that is not valid.
    u32 GetDebugEventsMask() const;
    u32 GetDebugKindsMask() const;

protected:
    // Stores the parent and the owner GUID.
    void InitialiseBase(Kelto_ServerContainerInstance_Collection* pxParent,
                        const Kelto_ServerContainerInstance_InitContext& rxInit);
    // Records of the block are written with the sizes their payloads have.
    void WriteRecordHeader(Kelto_Chunk_Stream& rxStream, u16 usSize, u16 usVersion) const;
    // Draws one debug line (a no-op here) and moves the cursor down.
    void DebugLine(Kelto_ContainerDebugCursor& rxCursor, const char* szLine) const;

private:
    Kelto_ServerContainerInstance_Collection* m_pxParent;
    Kelto_ServerContainerInstanceContext* m_pxContext;
    u32 m_uOwnerGUID;
    f32 m_fSwitchOnTime;
};

class Kelto_ServerContainerInstance_Collection : public Kelto_ServerContainerInstance
{
public:
    enum : u32
    {
        SAVE_PHYSICS = 1u,
        SAVE_OVERRIDES = 2u,
        SAVE_SHARED_MESH = 4u,
    };
    static const u16 usRECORD_VERSION = 2;

    // The registry's creator of the kind; null when the allocation fails.
    static Kelto_ServerContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ServerContainerInstanceContext* pxContext,
                                                 Kelto_ServerContainerInstance* pxParent)
    {
        return new (std::nothrow) Kelto_ServerContainerInstance_Collection(pxDefinition, pxContext, pxParent);
    }
    Kelto_ServerContainerInstance_Collection(const Kelto_Container* pxDefinition,
                                             Kelto_ServerContainerInstanceContext* pxContext,
                                             Kelto_ServerContainerInstance* pxParent);
    ~Kelto_ServerContainerInstance_Collection() override;

    void DebugRender(s32 iPassThrough, Kelto_ContainerDebugCursor& rxCursor) override;
    void Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                    Kelto_ServerContainerInstance_InitContext& rxInit) override;
    void WritePhysicsParams(Kelto_Chunk_Stream& rxStream) const override;
    void GatherPhysicsParams(Kelto_Container_GatheredPhysicsParam*& rpxCursor, u32& ruRemaining) const override;
    void WriteFloatParams(Kelto_Chunk_Stream& rxStream) const override;
    void WriteForcedOffInstanceParams(Kelto_Chunk_Stream& rxStream) const override;
    void WriteOverrideStates(Kelto_Chunk_Stream& rxStream) const override;
    void WriteSharedMeshCachedData(Kelto_Chunk_Stream& rxStream) const override;
    bool StorePhysicsParam(Kelto_Physics_Object* pxPhysics) override;
    void ClampPosition(f32 fMinX, f32 fMaxX, f32 fMinY, f32 fMaxY, f32 fMinZ, f32 fMaxZ) override;
    void ClearPhysicsParam() override;
    bool GetVelocities(Kelto_Vector_3& rxLinear, Kelto_Vector_3& rxAngular) const override;
    const Kelto_Container_StoredPhysicsParam* GetPhysicsParam() const override { return m_pxPhysicsParam; }
    Kelto_ServerContainerInstance* FindInstance(u32 uRelativeID) override;
    bool ForceOff() override;
    void PreStateChange(Kelto_ContainerInstanceVisitor* pxVisitor) override;
    bool SetInputState(const Kelto_Container_InputState& xInputState, Kelto_ContainerInstanceVisitor* pxVisitor) override;
    void PostStateChange(Kelto_ContainerInstanceVisitor* pxVisitor) override;
    const Kelto_Container_InputState& GetInputState() const override { return m_xInputState; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_ServerContainerInstance_Owner* pxEntity) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    void TraverseFiltered(Kelto_ContainerInstanceVisitor& rxVisitor, const Kelto_ContainerTraversalMask& xFilter) override;
    void TraverseFilteredConst(Kelto_ContainerInstanceVisitor& rxVisitor,
                               const Kelto_ContainerTraversalMask& xFilter) override;
    bool WatchesParentState() const override;

    u32 GetNumChildren() const { return m_xChildren.GetSize(); }
    Kelto_ServerContainerInstance* GetChildInstance(u32 uIndex) const;
    class Kelto_ServerContainerInstance_Health* GetHealthInstance(bool bSkipWhenOff) const;
    bool HasHealthStateChange(f32 fPercentageA, f32 fPercentageB) const;
    void StoreInputOverride(const Kelto_Container_InputState& xInputState, u32 uOverrideMask);
    u32 GetInputOverrideMask() const { return m_uInputOverrideMask; }
    u32 GetNumEventCaches() const { return m_xEventCaches.GetSize(); }
    const Kelto_Container_SharedMeshCachedData* GetSharedMeshCachedData() const { return m_pxSharedMeshCachedData; }
    void RaiseEvents(Kelto_EventContextCollection& rxEventContext);
    void NotifyMeshAnimFinished(const Kelto_ServerContainerInstance& xMesh);
    void RecomputeTraversalMask();
    // That of the health part; 100 without one.
    f32 GetHealthPercentage() const;

private:
    const class Kelto_Container_Collection& GetCollection() const;
    void DropEventCaches();
    void DestroyChildren();

    Kelto_Collection_Vector<Kelto_ServerContainerInstance*> m_xChildren;
    Kelto_Collection_Vector<Kelto_EventCache*> m_xEventCaches;
    Kelto_Container_StoredPhysicsParam* m_pxPhysicsParam;
    Kelto_Container_SharedMeshCachedData* m_pxSharedMeshCachedData;
    Kelto_Container_InputState m_xInputState;
    u32 m_uInputOverrideMask;
};

class Kelto_ServerContainerInstance_Health : public Kelto_ServerContainerInstance
{
public:
    static const u32 uINITIAL_HEALTH_KEY = 0x19E0D6A0u;
    static const u32 uMAX_HEALTH_KEY = 0x00960CC0u;

    // The registry's creator of the kind; null when the allocation fails.
    static Kelto_ServerContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ServerContainerInstanceContext* pxContext,
                                                 Kelto_ServerContainerInstance* pxParent)
    {
        return new (std::nothrow) Kelto_ServerContainerInstance_Health(pxDefinition, pxContext, pxParent);
    }
    Kelto_ServerContainerInstance_Health(const Kelto_Container* pxDefinition,
                                         Kelto_ServerContainerInstanceContext* pxContext,
                                         Kelto_ServerContainerInstance* pxParent);

    void DebugRender(s32 iPassThrough, Kelto_ContainerDebugCursor& rxCursor) override;
    void Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                    Kelto_ServerContainerInstance_InitContext& rxInit) override;
    void WriteFloatParams(Kelto_Chunk_Stream& rxStream) const override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_ServerContainerInstance_Owner* pxEntity) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;

    f32 GetHealth() const { return m_fHealth; }
    f32 GetInitialHealth() const;
    f32 GetMaxHealth() const;
    f32 GetHealthPercentage() const;
    bool SubtractHealth(f32 fAmount);
    void SetHealth(f32 fValue);

private:
    f32 Clamp(f32 fValue) const;

    f32 m_fHealth;
};

class Kelto_ServerContainerInstance_Mesh : public Kelto_ServerContainerInstance
{
public:
    // The registry's creator of the kind; null when the allocation fails.
    static Kelto_ServerContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ServerContainerInstanceContext* pxContext,
                                                 Kelto_ServerContainerInstance* pxParent)
    {
        return new (std::nothrow) Kelto_ServerContainerInstance_Mesh(pxDefinition, pxContext, pxParent);
    }
    Kelto_ServerContainerInstance_Mesh(const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext,
                                       Kelto_ServerContainerInstance* pxParent);
    ~Kelto_ServerContainerInstance_Mesh() override;

    void DebugRender(s32 iPassThrough, Kelto_ContainerDebugCursor& rxCursor) override;
    void Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                    Kelto_ServerContainerInstance_InitContext& rxInit) override;
    void WritePhysicsParams(Kelto_Chunk_Stream& rxStream) const override;
    void GatherPhysicsParams(Kelto_Container_GatheredPhysicsParam*& rpxCursor, u32& ruRemaining) const override;
    void WriteFloatParams(Kelto_Chunk_Stream& rxStream) const override;
    bool StorePhysicsParam(Kelto_Physics_Object* pxPhysics) override;
    void ClampPosition(f32 fMinX, f32 fMaxX, f32 fMinY, f32 fMaxY, f32 fMinZ, f32 fMaxZ) override;
    void ClearPhysicsParam() override;
    bool GetVelocities(Kelto_Vector_3& rxLinear, Kelto_Vector_3& rxAngular) const override;
    bool GetPosition(Kelto_Vector_3& rxPosition) const override;
    const Kelto_Container_StoredPhysicsParam* GetPhysicsParam() const override { return m_pxPhysicsParam; }
    bool GetBoundingBox(Kelto_Bounding_Box& rxBox) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_ServerContainerInstance_Owner* pxEntity) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;

    void SetAnimationTime(f32 fTime) { m_fAnimationTime = fTime; }
    f32 GetAnimationTime() const { return m_fAnimationTime; }
    bool IsAnimated() const;
    bool RefusesDamage() const;

private:
    Kelto_Container_StoredPhysicsParam* m_pxPhysicsParam;
    f32 m_fAnimationTime;
    Kelto_Bounding_Box m_xCachedBoundingBox;
};

class Kelto_ServerContainerInstance_Constraint : public Kelto_ServerContainerInstance
{
public:
    Kelto_ServerContainerInstance_Constraint(const Kelto_Container* pxDefinition,
                                             Kelto_ServerContainerInstanceContext* pxContext,
                                             Kelto_ServerContainerInstance* pxParent);
    ~Kelto_ServerContainerInstance_Constraint() override;

    void DebugRender(s32 iPassThrough, Kelto_ContainerDebugCursor& rxCursor) override;
    void Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                    Kelto_ServerContainerInstance_InitContext& rxInit) override;
    void WriteFloatParams(Kelto_Chunk_Stream& rxStream) const override;
    virtual void SyncFromClientInstance(const Kelto_ClientContainerInstance* pxClientInstance);

    f32 GetBreakStrength() const { return m_fBreakStrength; }
    f32 GetBreakValue() const;

protected:
    f32 m_fBreakStrength;
};

class Kelto_ServerContainerInstance_TwoBodyConstraint : public Kelto_ServerContainerInstance_Constraint
{
public:
    static const u16 usRECORD_VERSION = 1;

    // The registry's creator of the kind; null when the allocation fails.
    static Kelto_ServerContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ServerContainerInstanceContext* pxContext,
                                                 Kelto_ServerContainerInstance* pxParent)
    {
        return new (std::nothrow) Kelto_ServerContainerInstance_TwoBodyConstraint(pxDefinition, pxContext, pxParent);
    }
    Kelto_ServerContainerInstance_TwoBodyConstraint(const Kelto_Container* pxDefinition,
                                                    Kelto_ServerContainerInstanceContext* pxContext,
                                                    Kelto_ServerContainerInstance* pxParent);
    ~Kelto_ServerContainerInstance_TwoBodyConstraint() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_ServerContainerInstance_Owner* pxEntity) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
    void SyncFromClientInstance(const Kelto_ClientContainerInstance* pxClientInstance) override;

    bool GetBodyTransforms(Kelto_Vector_3& rxPositionA, Kelto_Quat& rxOrientationA, Kelto_Vector_3& rxPositionB,
                           Kelto_Quat& rxOrientationB) const;

private:
    struct BodyTransform
    {
        Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    };
    BodyTransform* m_pxBodyTransforms;
};

class Kelto_ServerContainerInstance_OneBodyConstraint : public Kelto_ServerContainerInstance_Constraint
{
public:
    // The registry's creator of the kind; null when the allocation fails.
    static Kelto_ServerContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ServerContainerInstanceContext* pxContext,
                                                 Kelto_ServerContainerInstance* pxParent)
    {
        return new (std::nothrow) Kelto_ServerContainerInstance_OneBodyConstraint(pxDefinition, pxContext, pxParent);
    }
    Kelto_ServerContainerInstance_OneBodyConstraint(const Kelto_Container* pxDefinition,
                                                    Kelto_ServerContainerInstanceContext* pxContext,
                                                    Kelto_ServerContainerInstance* pxParent);

    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, u32 uVersion, Kelto_ServerContainerInstance_Owner* pxEntity) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const override;
};

class Kelto_ServerContainerInstance_WaypointBlocker : public Kelto_ServerContainerInstance
{
public:
    // The registry's creator of the kind; null when the allocation fails.
    static Kelto_ServerContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ServerContainerInstanceContext* pxContext,
                                                 Kelto_ServerContainerInstance* pxParent)
    {
        return new (std::nothrow) Kelto_ServerContainerInstance_WaypointBlocker(pxDefinition, pxContext, pxParent);
    }
    Kelto_ServerContainerInstance_WaypointBlocker(const Kelto_Container* pxDefinition,
                                                  Kelto_ServerContainerInstanceContext* pxContext,
                                                  Kelto_ServerContainerInstance* pxParent);

    void DebugRender(s32 iPassThrough, Kelto_ContainerDebugCursor& rxCursor) override;
    void Initialise(Kelto_ServerContainerInstance_Collection* pxParent,
                    Kelto_ServerContainerInstance_InitContext& rxInit) override;
};

#endif
