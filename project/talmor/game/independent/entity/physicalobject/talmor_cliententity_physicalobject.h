#ifndef TALMOR_CLIENTENTITY_PHYSICALOBJECT_H
#define TALMOR_CLIENTENTITY_PHYSICALOBJECT_H

// The game's client half of every object with a body (actors, vehicles,
// projectiles, pickups, traps, lifts, physics objects). Every machine runs it,
// the dedicated server included: it reads the creation data and the replicated
// records, takes damage, tagging and teleport messages, estimates its velocity
// for the bullets' lead and answers bullet tests bone by bone.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

class Kelto_Physics_Object;
class Talmor_BoneSurfaceIntersectionList;
class Talmor_Inventory_System;
class Talmor_MeshRenderEffect;
struct Talmor_Msg_PhysicalObject_ClientUpdate;
struct Talmor_Msg_PhysicalObject_ClientUpdateCompact;

// What a client object reads of a damage record that reached it (apply to entity, or the exit of a
// bullet that passed through).
struct Talmor_ClientPhysicalObject_Hit
{
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    u32 m_uEffectHash = 0;
    u32 m_uAttackerGuid = KELTO_GUID_UNREGISTERED;
    // The victim's health after the damage.
    f32 m_fHealth = 0.0f;
    u32 m_uSurface = 0;
    s32 m_iPart = -1;
    // What the actor's reactions read of the damage.
    u32 m_uDamageTypeHash = 0;
    u32 m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
    // The weapon blueprint of a hit made on this machine; 0 when unknown.
    u32 m_uWeaponHash = 0;
    f32 m_fDamage = 0.0f;
    f32 m_fImpulse = 0.0f;
    bool m_abFlags[3] = {false, false, false};
};

// The skinned body a bullet is tested against bone by bone: the animation, its skins' per-bone shapes and
// boxes, and its attachments.
class Talmor_BoneLOSBody
{
public:
    struct Hit
    {
        f32 m_fDistance = 0.0f;
        Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        // The hit material's response link; 0: the hit has no material.
        u32 m_uMaterialEffect = 0;
        bool m_bHasMaterial = false;
    };
    struct AttachmentHit : Hit
    {
        s32 m_iSecondID = -1;
        s32 m_iAttachmentID = -1;
        s32 m_iMarkerBone = -1;
    };
    virtual ~Talmor_BoneLOSBody() {}
    // Whether the first skin has body-part data (only then are bones tested).
    virtual bool HasBodyPartData() = 0;
    virtual bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) = 0;
    // Once a ray has passed the sphere, before any bone is asked for: bFresh as for the bone transforms.
    virtual void PrepareBones(bool /*bFresh*/) {}
    virtual u32 GetNumSkins() = 0;
    // 0 when the skin has no per-bone collision data.
    virtual u32 GetNumCollisionBones(u32 uSkin) = 0;
    virtual bool IsBoneDisabled(u32 uBone) = 0;
    // bFresh: the freshly computed transforms, else the cached ones.
    virtual void GetBoneWorldTransform(u32 uBone, bool bFresh, Kelto_Vector_3& rxPosition,
                                       Kelto_Matrix_3x3& rxOrientation) = 0;
    virtual bool HasBoneShape(u32 uSkin, u32 uBone) = 0;
    // The ray against the bone's shape placed at (position, orientation).
    virtual bool RayTestBoneShape(u32 uSkin, u32 uBone, const Kelto_Vector_3& xPosition,
                                  const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xStart,
                                  const Kelto_Vector_3& xDirection, f32 fLength, Hit& rxHit) = 0;
    // The bone's box when it is marked for testing.
    virtual bool GetBoneTestBox(u32 uSkin, u32 uBone, Kelto_Bounding_Box& rxBox) = 0;
    virtual u32 GetNumAttachments() = 0;
    // The ray against a hittable attachment moved by xOffset.
    virtual bool RayTestAttachment(u32 uIndex, const Kelto_Vector_3& xOffset, const Kelto_Vector_3& xStart,
                                   const Kelto_Vector_3& xDirection, f32 fLength, AttachmentHit& rxHit) = 0;
};

// Reads creation-data fields one after another: a field that does not fit the bytes left is not read (it
// keeps its value) and ends the reading, while the bytes wanted are still counted, so that the object can
// tell how far a short payload fell short.
class Talmor_CreateDataReader
{
public:
    explicit Talmor_CreateDataReader(Kelto_Chunk_Stream& rxStream) : m_rxStream(rxStream) {}
    template <class T> Talmor_CreateDataReader& operator>>(T& rxValue)
    {
        m_uWanted += sizeof(T);
        if (m_bOk && m_rxStream.GetBytesLeft() >= sizeof(T))
            m_rxStream >> rxValue;
        else
            m_bOk = false;
        return *this;
    }
    bool IsOk() const { return m_bOk; }
    u32 GetWanted() const { return m_uWanted; }

private:
    Kelto_Chunk_Stream& m_rxStream;
    bool m_bOk = true;
    u32 m_uWanted = 0;
};

// The moves of a game object that the server's AI drives: one anim-template move, started by the server's
// requests; the object never controls them itself.
class Talmor_ClientPhysicalObject_MovementSystem : public Kelto_Movement_System
{
public:
    explicit Talmor_ClientPhysicalObject_MovementSystem(Kelto_ClientEntity_PhysicalObject* pxOwner);
    ~Talmor_ClientPhysicalObject_MovementSystem() override;
};

// Remaining targets of the co-op match.
s32 Talmor_GetRemainingTargetCount();
void Talmor_SetRemainingTargetCount(s32 iCount);
s32 Talmor_GetAutoTagThreshold();

class Talmor_ClientEntity_PhysicalObject : public virtual Kelto_ClientEntity_PhysicalObject
{
public:
    enum : u32
    {
        CLIENTFLAG_PHYSICS_MIRROR = 1u << 0,
        CLIENTFLAG_CREATE_DATA_READ = 1u << 1,
        CLIENTFLAG_DESTRUCTIBLE = 1u << 2,
        CLIENTFLAG_POST_CREATED = 1u << 3,
        CLIENTFLAG_TAGGED = 1u << 4,
        CLIENTFLAG_NO_AI_SIGHT_BLOCK = 1u << 5,
    };
    static constexpr u32 uBULLETCAM_BLUEPRINT_PARAMETER = 0x3C3875A6;
    static constexpr u16 PHYSICS_FLAG_MIRROR = 0x80;
    static constexpr u32 uPO_FLAG_NOT_BLOCKING_AI_SIGHT = 0x10000;
    static constexpr f32 fDEFAULT_BULLET_SPEED = 300.0f;
    static constexpr u32 uTAG_RECORD_SIZE = 36;
    static constexpr u32 uTAG_FLAGS_OFFSET = 32;
    static constexpr u32 uTELEPORT_SIZE = 28;

    // bMostDerived: the caller is the most-derived class and builds the shared virtual bases.
    Talmor_ClientEntity_PhysicalObject(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_PhysicalObject() override;

    static Talmor_ClientEntity_PhysicalObject* FindByGUID(u32 uGuid, bool bSkipMarkedForDestruction);
    static Kelto_HashedList<Talmor_ClientEntity_PhysicalObject>& GetList();
    static Kelto_ReportLimiter& GetReportLimiter();
    // "Talmor.PhysicalObject.VelocitySmoothSampleTime", which the game core registers.
    static f32* GetVelocitySmoothSampleTimeVariable();
    // Puts the bullet-test statics back as the program starts (tests).
    static void ResetBulletTestState();

    // Kelto_Entity
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void PostCreateInitialise() override;

    // The engine client physical object's interface.
    const Kelto_Vector_3& GetPosition() override;
    const Kelto_Matrix_3x3& GetOrientation() override;
    void GetVelocity(Kelto_Vector_3& rxVelocity) override;
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override;
    // The game's player of game-scene sequences.
    Vesk_GS2_AnimSequenceData_Handler* CreateAnimSequenceHandler() override;

    // The game interface.
    // Reads the creation data and answers SetupPhysics's answer; derived classes read theirs after it.
    virtual bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime);
    virtual s32 GetPhysicsHandle();
    virtual bool IsDeadRemotePlayer() { return false; }
    virtual bool IsLocalPlayer() { return false; }
    virtual bool IsDeadAtCreation() { return false; }
    virtual bool IsRagdollSettled() { return false; }
    virtual void OnDamageWhileSettled() {}
    virtual u32 GetPlayerInfoGuid() { return KELTO_GUID_UNREGISTERED; }
    virtual u32 GetSurfaceType() { return m_uSurfaceTypeHash; }
    virtual u32 GetCollisionEffect() { return m_uCollisionEffectHash; }
    virtual void SetSurfaceType(u32 uHash) { m_uSurfaceTypeHash = uHash; }
    virtual void SetCollisionEffect(u32 uHash) { m_uCollisionEffectHash = uHash; }
    // The bullet camera's closing view: one of four diagonal directions around the object.
    virtual void GetQuadrantDirection(Kelto_Vector_3& rxDirection, const Kelto_Vector_3& xReference);
    virtual bool PlayReaction(bool, u32, f32) { return false; }
    virtual bool IsPlayer() { return false; }
    virtual bool IsAI() { return false; }
    virtual f32 GetVisionTimer(u32) { return 0.0f; }
    virtual u32 GetCurrentAlertState() { return 0; }
    virtual Talmor_Inventory_System* GetInventorySystem() { return nullptr; }
    virtual bool IsSpecialHitMarker(u32) { return false; }
    virtual bool IsTaggable() { return false; }
    virtual bool IsTagBlocked() { return false; }
    virtual u32 GetHitLocationEffectHash(s32) { return 0; }
    virtual u32 GetHitLocationSoundHash(s32) { return 0; }
    virtual bool CanBeBulletCamVictim() { return false; }
    // Whether the object has anything under its skin for the bullet camera's X-ray to show.
    virtual bool CanShowInternals() { return false; }
    virtual void RegisterBulletCam(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool, bool, bool)
    {
        m_bRegisteredWithBulletCam = true;
    }
    virtual void UnregisterBulletCam() { m_bRegisteredWithBulletCam = false; }
    virtual bool IsValidTarget(bool) { return false; }
    virtual void OnKilled(const Talmor_ClientPhysicalObject_Hit&) {}
    virtual void OnDamage(const Talmor_ClientPhysicalObject_Hit& xHit, bool bKilled);
    virtual void OnExitWound(const Talmor_ClientPhysicalObject_Hit& xHit);
    virtual bool SetupPhysics(u32) { return true; }
    virtual bool CanBeDamaged(const Talmor_ClientPhysicalObject_Hit&) { return true; }
    virtual bool CreateMovementSystem();
    // The skin slot the detailed bone test uses (3: every skin).
    virtual u32 ApplyDetailedLOSSkin() { return 3; }
    virtual void RemoveDetailedLOSSkin() {}

    // The damage road of an apply-to-entity record: health, then OnDamage and OnKilled.
    void ApplyDamage(const Talmor_ClientPhysicalObject_Hit& xHit, f32 fTime);
    void ApplyClientUpdate(const Talmor_Msg_PhysicalObject_ClientUpdate* pxData, f32 fTime, bool bApplyTransform);
    void ApplyCompactClientUpdate(const Talmor_Msg_PhysicalObject_ClientUpdateCompact* pxData, f32 fTime,
                                  bool bApplyTransform);
    // Runs the velocity estimate for a frame of fFrameTime seconds (Update passes the game frame time).
    void UpdateVelocityEstimate(f32 fFrameTime);
    const Kelto_Vector_3& GetSmoothedVelocity() const { return m_xSmoothedVelocity; }
    void RestartVelocityEstimate() { m_uNextVelocitySample = 2; }

    // The body on this machine, owned by the derived class that made it.
    Kelto_Physics_Object* GetPhysicsObject() const { return m_pxPhysicsObject; }
    void SetPhysicsObject(Kelto_Physics_Object* pxObject) { m_pxPhysicsObject = pxObject; }
    // This machine's body, else the body of the server object of the same GUID (the dedicated server's).
    Kelto_Physics_Object* GetPhysicsObjectOrServers();
    // A marker of the model in the world, from the skin's animation; false, the outputs untouched,
    // without an animation or without that marker.
    bool GetMarkerTransform(u32 uMarkerHash, Kelto_Vector_3* pxPosition, Kelto_Matrix_3x3* pxOrientation);

    u32 GetBulletCamBlueprintHash();
    bool HasBulletCamBlueprint() { return GetBulletCamBlueprintHash() != 0; }
    u32 GetBulletCamOverrideBlueprintHash() const { return m_uBulletCamOverrideBlueprintHash; }
    u32 GetAllegiance() const { return m_uAllegianceHash; }
    bool IsTagged() const { return (m_uClientObjectFlags & CLIENTFLAG_TAGGED) != 0; }
    void SetTagged(bool bTagged) { SetClientFlag(CLIENTFLAG_TAGGED, bTagged); }
    void SetPhysicsMirrorFlag(bool bSet);
    u32 GetClientObjectFlags() const { return m_uClientObjectFlags; }
    bool IsRegisteredWithBulletCam() const { return m_bRegisteredWithBulletCam; }
    // How the model is drawn besides its skin (the bullet camera's X-ray look); null for plainly. The object
    // owns it: a new one deletes the old, and the object deletes its own.
    Talmor_MeshRenderEffect* GetMeshRenderEffect() const { return m_pxMeshRenderEffect; }
    void SetMeshRenderEffect(Talmor_MeshRenderEffect* pxEffect);

    // Bullet tests.
    static void BeginBulletLOSTest(const Kelto_Vector_3& xOrigin, f32 fSpeed, bool bDetailedBones);
    static void EndBulletLOSTest();
    static void SetLOSIgnoreGuid(u32 uGuid);
    static void ClearLOSIgnoreGuid();
    static const Kelto_Vector_3& GetLastHitTargetPosition();
    static void SetAISightTest(bool bOn);
    static bool IsAISightTest();
    // While on, the local player's tagging ray passes the objects that do not block the AI's sight.
    static void SetTaggingLineTest(bool bOn);
    static bool IsTaggingLineTest();
    Talmor_BoneSurfaceIntersectionList* GetBoneIntersectionList() const { return m_pxBoneIntersectionList; }
    // The skinned body the bone test uses; null: the object has no bones to test.
    void SetBoneLOSBody(Talmor_BoneLOSBody* pxBody) { m_pxBoneLOSBody = pxBody; }
    // The object's own body over its animation's skins (see Talmor_SkinBoneLOSBody), kept for its life; the
    // bone test reads the skins at every bullet, so it is given once, as the object is made.
    void GiveSkinBoneLOSBody();
    Talmor_BoneLOSBody* GetBoneLOSBody() const { return m_pxBoneLOSBody; }

protected:
    // The body takes the box the model's skin gives bodies as its collision proxy; without one it is reported
    // ("No collision objects available?") and the body keeps none.
    bool TakeSkinCollisionProxy(Kelto_Physics_Object& rxBody);
    // Derived readers count what they wanted of the creation data, as the base reader does.
    static void AddCreateBytesWanted(u32 uBytes);
    void SetClientFlag(u32 uFlag, bool bSet)
    {
        m_uClientObjectFlags = bSet ? (m_uClientObjectFlags | uFlag) : (m_uClientObjectFlags & ~uFlag);
    }
    // The lead a bullet in flight needs to meet the object where it will be.
    Kelto_Vector_3 GetBulletLead();
    bool DetailedBoneTest(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult,
                          const Kelto_Vector_3& xOffset);

private:
    void HandleCreateMessage(Kelto_Message* pxMessage);
    void HandleTagged(Kelto_Message* pxMessage);
    void HandleTeleport(Kelto_Message* pxMessage);
    bool IsMoveDriven(bool bPosition);
    // The interpolator's once-per-frame sample, with a dead remote player following it only in height.
    void SampleInterpolatedPosition();

    Kelto_Vector_3 m_xSmoothedVelocity;
    Kelto_Vector_3 m_xLastSampledPosition;
    Kelto_Vector_3 m_axVelocitySamples[2];
    u32 m_uNextVelocitySample;
    f32 m_fVelocitySampleTimer;
    Kelto_Physics_Object* m_pxPhysicsObject;
    u32 m_uCollisionEffectHash;
    u32 m_uSurfaceTypeHash;
    u32 m_uAllegianceHash;
    u32 m_uBulletCamOverrideBlueprintHash;
    Talmor_BoneSurfaceIntersectionList* m_pxBoneIntersectionList;
    Talmor_BoneLOSBody* m_pxBoneLOSBody;
    Talmor_BoneLOSBody* m_pxOwnBoneLOSBody = nullptr;
    Talmor_MeshRenderEffect* m_pxMeshRenderEffect = nullptr;
    bool m_bRegisteredWithBulletCam;
    u32 m_uClientObjectFlags;
    Kelto_Vector_3 m_xPositionCache;
    Kelto_Matrix_3x3 m_xOrientationCache;
    Kelto_Vector_3 m_xInterpolatedVelocity;
    u32 m_uPositionFrame;
    // The parent and marker a client update named that this twin's skin could not be attached to.
    u32 m_uRefusedParentGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uRefusedParentMarker = 0;
};

#endif
