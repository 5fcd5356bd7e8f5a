#ifndef KELTO_SERVERENTITY_PHYSICALOBJECT_H
#define KELTO_SERVERENTITY_PHYSICALOBJECT_H

// The server half of every object of a level that has a body in the world:
// its physics object, health with threshold events, skins and animation
// choice, texture animation, a link to a parent, an optional brain, the
// waypoint links its body blocks and a table of level-authored trigger
// events. It publishes its state to the client half (same GUID) through the
// 80-byte client-update record and answers the engine messages that level
// logic sends to physical objects.
//
// Kelto_Entity_Server is a virtual base so that game classes can combine this
// class with other entity bases; the most-derived class constructs it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

class Kelto_CollisionObject;
class Kelto_NetMsg;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Kelto_Physics_Object;
class Kelto_PhysicalObject_BrainOwner;
struct Kelto_ApplyForceData;

// What a physical object asks of the AI brain it carries (the brain-owner
// adapter implements it for real brains).
class Kelto_PhysicalObject_Brain
{
public:
    virtual ~Kelto_PhysicalObject_Brain() {}
    virtual void Initialise() {}
    virtual void Shutdown() {}
    // False while the brain cannot read its saved block: the block carries no
    // length, so the object's reader stops there.
    virtual bool CanReadSavedState() const { return true; }
    // False when the last saved block read stopped early (a version or count it refused):
    // what follows it cannot be found either.
    virtual bool WasSavedStateReadWhole() const { return true; }
    virtual void PostLoadInitialise() = 0;
    virtual void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) = 0;
    virtual bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) = 0;
    virtual bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) = 0;
    virtual void EnumerateProperties(Kelto_PropertySink& rxSink) = 0;
    virtual void PostMessage(Kelto_Message* pxMessage) = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void SetPaused(bool bPaused) = 0;
    virtual bool IsActive() const = 0;
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) = 0;
    virtual void RenderDebugInfo() = 0;
};

// The replicated state, little-endian on the wire; offsets are those of the
// registered fields.
struct Kelto_PhysicalObject_ClientUpdate
{
    static const u32 uSIZE = 80;
    Kelto_Quat m_xOrientation;
    Kelto_Vector_3 m_xPosition;
    f32 m_fHealth;
    u32 m_auSkinID[3];
    u32 m_uAnimID;
    s32 m_iAnimFlags;
    f32 m_fAnimTimer;
    f32 m_fAnimEndTime;
    u32 m_uPhysicalObjectFlags;
    u32 m_uParentGuid;
    u32 m_uParentMarkerHashID;
    u32 m_uBlueprintHashID;
    s16 m_sTextureAnimSpeed;
    u8 m_ucTextureAnimSequence;
    u8 m_ucFree;

    // Writes the 80 bytes field by field (the free byte is 0).
    void Serialise(u8* pucOut) const;
};

class Kelto_ServerEntity_PhysicalObject : public virtual Kelto_Entity_Server
{
public:
    static const u32 uCHUNK_VERSION = 28;
    static const u32 uOLDEST_CHUNK_VERSION = 16;

    enum : u32
    {
        FLAG_STATIC = 0x0002,
        FLAG_COLLISIONS_OFF = 0x0004,
        FLAG_BODY_STAYS_DISABLED = 0x0010,
        FLAG_HIDDEN = 0x0040,
        FLAG_STATE = 0x0080,
        FLAG_BLOCKS_WAYPOINT_LINKS = 0x0200,
        FLAG_NO_LINE_OF_SIGHT = 0x0400,
        FLAG_NO_LINE_OF_SIGHT_2 = 0x1000,
        FLAG_STATIC_PHYSICS_OBJECT = 0x2000,
        FLAG_LINKED_WITH_PHYSICS = 0x4000,
    };
    enum : u32
    {
        STATE_DESTRUCTIBLE = 1,
        STATE_LINKS_BLOCKED = 2,
        STATE_BODY_TO_ENABLE = 4,
        STATE_HAS_BRAIN = 8,
    };
    enum : u16
    {
        EVENT_DIED = 3,
        EVENT_HEALTH_0_PERCENT = 15,
        EVENT_HEALTH_99_PERCENT = 114,
        EVENT_DESTROYED = 119,
    };
    static const s32 iANIM_FLAGS_DEFAULT = 0x10000;
    static const s32 iANIM_FLAG_NO_END_TIME = 0x20000;

    struct TriggerEvent
    {
        u32 m_uEventHash = 0;
        Kelto_StaticMessageBlockRef m_xBlock;
    };
    struct LinkBlock
    {
        u16 m_usWaypointID = 0;
        u16 m_usLinkIndex = 0;
    };

    typedef Kelto_CollisionObject* (*CollisionObjectHook)(u32 uCollisionKey, u32 uGuid);
    // Whether the client half with this GUID exists (skipping ones marked for destruction).
    typedef bool (*ClientObjectExistsHook)(u32 uGuid);

    Kelto_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid, bool bMostDerived = true);
    ~Kelto_ServerEntity_PhysicalObject() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerEntity_PhysicalObject* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>* GetRegistry();
    // The physical-object part of a server entity, or null.
    static Kelto_ServerEntity_PhysicalObject* FromEntity(Kelto_Entity_Server* pxEntity);

    // Entity operations.
    void PreDestructionShutdown() override;
    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void ApplyActiveState(Kelto_Entity_StateFlags ucState) override;
    void OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = GetPosition();
        return true;
    }
    void SendClientUpdate() override;

    // The physical-object interface, in slot order.
    virtual f32 GetHealth() const { return m_fHealth; }
    virtual bool CalculateWaypointLinkBlocks();
    virtual void UpdateWaypointLinkBlocking(bool bForceUnblock);
    virtual Kelto_Vector_3 GetPosition() const;
    virtual Kelto_Matrix_3x3 GetOrientation() const;
    virtual Kelto_Vector_3 GetLinearVelocity() const;
    virtual void ApplyVelocityChange(const Kelto_Vector_3& xChange);
    virtual Kelto_Vector_3 GetVelocity() const { return GetLinearVelocity(); }
    virtual void SetLinearVelocity(const Kelto_Vector_3& xVelocity);
    virtual void GetAngularVelocity(Kelto_Vector_3& rxOut) const;
    virtual void SetAngularVelocity(const Kelto_Vector_3& xVelocity);
    virtual void SetPosition(const Kelto_Vector_3& xPosition);
    virtual void SetOrientation(const Kelto_Matrix_3x3& xOrientation);
    virtual void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients);
    virtual void CreateAndInitialiseBrain();
    virtual void DestroyBrain();
    virtual void OnSpawned(u32, u32) {}
    virtual void Kill();
    // Takes the object out of the in-play lists of the spawn point and controller that spawned it.
    void LeaveSpawnersInPlayLists(bool bKilled);
    virtual void OnStateFlagsChanged() {}
    virtual void ApplyForceFromPoint(const Kelto_Vector_3& xSource, const Kelto_Vector_3& xOffset,
                                     const Kelto_ApplyForceData& xData, u32 uSenderGuid);
    virtual void ApplyImpulseAtPoint(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint, bool bVelocityChange);
    virtual void ApplyImpulse(const Kelto_Vector_3& xImpulse, bool bVelocityChange);
    virtual bool UsesDistanceLevelOfDetail() { return true; }
    virtual void FireDestroyedEvent() { FireEvent(EVENT_DESTROYED); }
    virtual void FireDiedEvent() { FireEvent(EVENT_DIED); }
    virtual void SetHiddenForCutscene(bool) {}
    virtual Kelto_PhysicalObject_Brain* CreateBrain();
    virtual void DeleteBrain(Kelto_PhysicalObject_Brain* pxBrain);
    virtual bool IsAlive() { return !IsDead(); }
    virtual bool HandleApplyLinearForce(Kelto_Message* pxMessage);

    // Health.
    f32 GetMaxHealth() const { return m_fMaxHealth; }
    void SetMaxHealth(f32 fMaxHealth) { m_fMaxHealth = fMaxHealth; }
    void SetHealth(f32 fHealth);
    bool IsDead() const { return GetHealth() <= 0.0f; }
    bool IsDestructible() const { return (m_uStateBits & STATE_DESTRUCTIBLE) != 0; }
    void SetDestructible(bool bDestructible);
    bool CanTakeDamage() const { return IsDestructible() && !IsDead() && !IsMarkedForDestruction(); }
    void Damage(f32 fAmount);
    void FireHealthThresholdEvents(f32 fOld, f32 fNew);

    // Flags and body.
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags);
    void SetCollisionsOff(bool b) { SetFlagBit(FLAG_COLLISIONS_OFF, b); }
    void SetBlocksWaypointLinks(bool b) { SetFlagBit(FLAG_BLOCKS_WAYPOINT_LINKS, b); }
    void SetStaticFlag(bool b) { SetFlagBit(FLAG_STATIC_PHYSICS_OBJECT, b); }
    void SetLinkedWithPhysics(bool b) { SetFlagBit(FLAG_LINKED_WITH_PHYSICS, b); }
    bool IsLinkedWithPhysics() const { return (m_uFlags & FLAG_LINKED_WITH_PHYSICS) != 0; }
    void SetPhysicsDisabled(bool bDisabled);
    bool IsPhysicsDisabledOrAbsent() const;
    void SetCollisionProxyBlueprint(u32 uHash);
    u32 GetCollisionProxyBlueprint() const { return m_uCollisionProxyBlueprint; }
    void RefreshCollisionProxy();
    static void RefreshAllCollisionProxies();
    u32 GetStateBits() const { return m_uStateBits; }

    // The body: owned from here on (destroyed in shutdown) and owned by this GUID in the physics.
    void SetPhysicsObject(Kelto_Physics_Object* pxObject);
    Kelto_Physics_Object* GetPhysicsObject() const { return m_pxDynamicObject; }
    bool HasPhysicsObject() const { return m_pxDynamicObject != nullptr; }
    s32 GetPhysicsObjectHandle() const;

    // Identity and state.
    u32 GetParentGuid() const { return m_uParentGuid; }
    u32 GetParentMarkerHashID() const { return m_uParentMarkerHashID; }
    Kelto_PhysicalObject_Brain* GetBrain() const { return m_pxBrain; }
    u32 GetSkinID(u32 uIndex) const { return uIndex < 3 ? m_auSkinID[uIndex] : 0; }
    void SetSkinID(u32 uIndex, u32 uSkin)
    {
        if (uIndex < 3)
            m_auSkinID[uIndex] = uSkin;
    }
    u32 GetAnimID() const { return m_uAnimID; }
    s32 GetAnimFlags() const { return m_iAnimFlags; }
    f32 GetAnimTimer() const { return m_fAnimTimer; }
    f32 GetAnimEndTime() const { return m_fAnimEndTime; }
    s16 GetTextureAnimSpeed() const { return m_sTextureAnimSpeed; }
    u8 GetTextureAnimSequence() const { return m_ucTextureAnimSequence; }
    s32 GetSavedPhysicsType() const { return m_iSavedPhysicsType; }
    u32 GetNumTriggerEvents() const { return m_uNumTriggerEvents; }
    const TriggerEvent* GetTriggerEvents() const { return m_pxTriggerEvents; }
    void SetTriggerEvents(const TriggerEvent* pxEvents, u32 uCount);
    u32 GetNumLinkBlocks() const { return m_uNumLinkBlocks; }
    const LinkBlock* GetLinkBlocks() const { return m_pxLinkBlocks; }
    void SetLinkBlocks(const LinkBlock* pxBlocks, u32 uCount);
    bool HasPendingAnimSequenceMessage() const { return m_pxPendingAnimSequenceMessage != nullptr; }

    // Messages to the client half.
    void PlayDialogueEvent(u32 uDialogueHash, bool bInterrupt);
    void PlaySoundEvent(u32 uSoundHash);
    void HideForCutscene(bool bHide);
    void ChangeAnimation(const u8* pucData);
    bool LinkToParent(u32 uParentGuid, u32 uMarkerHash, bool bWithPhysics);
    bool LinkToParent(u32 uParentGuid, const Kelto_Vector_3& xOffset, const Kelto_Quat& xRotation, u32 uBoneIndex,
                      s32 iExtraValue);
    bool LinkToParent(u32 uParentGuid, u32 uMarkerHash, u32 uAttachmentParameter, const Kelto_Vector_3& xOffset);
    bool UnlinkFromParent();
    void CreateAttachment(u32 uBlueprintHash, u32 uMarkerHash);
    void DestroyAttachment(u32 uAttachmentID);
    void DetachAttachment(u32 uAttachmentID);
    void HideAttachment(u32 uAttachmentID);
    void UnhideAttachment(u32 uAttachmentID);
    void SetAttachmentContainerState(u32 uAttachmentID, u32 uStateHash);

    // Line of sight: false for objects left out of it or without a shape; a hit lowers the result's
    // distance and names this object.
    virtual bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult);
    bool IsLeftOutOfLineOfSight() const
    {
        return (m_uFlags & (FLAG_BODY_STAYS_DISABLED | FLAG_NO_LINE_OF_SIGHT | FLAG_NO_LINE_OF_SIGHT_2)) != 0;
    }

    // Replication.
    void FillClientUpdate(Kelto_PhysicalObject_ClientUpdate& rxRecord) const;
    static bool RegisterClientUpdateNetMsg(u16 usMsgID, u16 usClassification);
    // The record's fields into a description between its Begin and End (records that extend it).
    static constexpr u8 uCLIENT_UPDATE_NUM_FIELDS = 16;
    static void RegisterClientUpdateFields(Kelto_NetMsg& rxNetMsg);
    static void SetHealthCompression(u32 uBits, f32 fMin, f32 fMax, f32 fThreshold);

    // Properties.
    bool GetMarkerTransform(u32 uMarkerHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation,
                            bool bWorldSpace, s32 iAttachmentID, bool bBone);

    // Collision-object lookup.
    static Kelto_CollisionObject* GetCollisionObject(u32 uCollisionKey, u32 uGuid);
    static void SetCollisionObjectCallback(CollisionObjectHook pfnHook);
    static Kelto_CollisionObject* GetDefaultCollisionObject();
    static Kelto_CollisionObject* GetSkinCollisionObject(u32 uGuid);

    static void SetClientObjectExistsHook(ClientObjectExistsHook pfnHook);
    static void BrainsDebugRender();

    // Waypoint link blocking: the shared work lists around a batch of calculations.
    static const u32 uLINK_LIST_INITIAL_CAPACITY = 512;
    static const u32 uLINK_LIST_GROWTH = 256;
    static void InitialiseLinkBlockCalculations();
    static void ShutdownLinkBlockCalculations();
    static bool AreLinkBlockCalculationsInitialised();
    static void CalculateAllWaypointLinkBlocks();
    static void AddWaypointToTest(u16 usWaypointID);
    static bool AddLinkToBlock(u16 usWaypointID, u16 usLinkIndex);
    static u32 GetWaypointsToTestCapacity();
    static u32 GetLinksToBlockCapacity();
    // Drops the table without touching the navigation counts; whether it had entries.
    bool ClearWaypointLinkBlocks();

protected:
    void SetFlagBit(u32 uBit, bool bSet) { SetFlags(bSet ? (m_uFlags | uBit) : (m_uFlags & ~uBit)); }
    void DisableBodyForInactivity();
    void EnableBodyAfterInactivity();
    void SetLinksBlocked(bool bBlocked);
    bool ClientObjectExists() const;
    void SendToClientEntities(u16 usID, const void* pData, u32 uSize, bool bGuaranteed);
    void ReadLegacyBlock(Kelto_Chunk_Stream& xStream, u32 uVersion);

    Kelto_Physics_Object* m_pxDynamicObject;
    u32 m_uFlags;
    u32 m_uNumTriggerEvents;
    TriggerEvent* m_pxTriggerEvents;
    u32 m_auSkinID[3];
    u32 m_uAnimID;
    s32 m_iAnimFlags;
    f32 m_fAnimTimer;
    f32 m_fAnimEndTime;
    f32 m_fHealth;
    f32 m_fMaxHealth;
    u32 m_uCollisionProxyBlueprint;
    u32 m_uParentGuid;
    u32 m_uParentMarkerHashID;
    s32 m_iSavedPhysicsType;
    s16 m_sTextureAnimSpeed;
    u8 m_ucTextureAnimSequence;
    u32 m_uNumLinkBlocks;
    LinkBlock* m_pxLinkBlocks;
    u32 m_uStateBits;
    Kelto_PhysicalObject_Brain* m_pxBrain;
    Kelto_PhysicalObject_BrainOwner* m_pxBrainOwner;
    Kelto_Message* m_pxPendingAnimSequenceMessage;
};

#endif
