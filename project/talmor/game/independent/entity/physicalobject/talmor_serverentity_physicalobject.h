#ifndef TALMOR_SERVERENTITY_PHYSICALOBJECT_H
#define TALMOR_SERVERENTITY_PHYSICALOBJECT_H

// The game's server physical object: what every level object of class 2
// becomes. The game's other physical classes (lifts, physics objects,
// pickups) derive from it and share its virtual bases.

#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_radialdamagedescription.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_physicalobject_damage.h"

class Talmor_Inventory_Item;
class Talmor_Inventory_System;
static const u16 TALMOR_ENTITYCLASS_ACTOR = 0x8001;

class Talmor_ServerEntity_PhysicalObject : public virtual Kelto_ServerEntity_PhysicalObject
{
public:
    // bMostDerived: the caller is the most-derived class and builds the shared virtual bases.
    Talmor_ServerEntity_PhysicalObject(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_PhysicalObject() override;

    static constexpr u32 uCHUNK_VERSION = 8;
    enum : u32
    {
        // Physics is enabled again when the object is unhidden.
        GAMEFLAG_REENABLE_PHYSICS_ON_UNHIDE = 0x1,
        // Mirrored into PHYSICS_FLAG_GAME of the physics object.
        GAMEFLAG_PHYSICS_MARK = 0x2,
    };
    static constexpr u16 PHYSICS_FLAG_GAME = 0x80;
    static constexpr u32 uALLEGIANCE_NEUTRAL = 0x6DEE1DC7;
    static constexpr u32 uBLUEPRINT_TYPE = 0x350046D6;

    // The registry's create function for class 2; null when the allocation failed.
    static Kelto_Entity_Server* Create(u32 uGuid);

    static constexpr u32 uPO_FLAG_AI_SIGHT_HIT = 0x10000;
    static constexpr u32 uTAG_RECORD_SIZE = 36;
    static constexpr u32 uTAG_FLAGS_OFFSET = 32;
    static constexpr u32 uTAG_FLAG_TAG = 0x1;
    static constexpr u16 EVENT_TAGGED = 10000;
    // A body that is awake and has flown above this height has left the level.
    static constexpr f32 fSELF_DESTRUCT_HEIGHT = 25.0f;

    static constexpr u32 uSET_HEALTH_SIZE = 16;
    static constexpr u32 uTELEPORT_SIZE = 28;
    static constexpr u32 uSURFACE_TYPE = 0xAC705D67;
    static constexpr u32 uCOLLISION_EFFECT = 0xA3D05343;
    static constexpr u32 uALLEGIANCE = 0x843F8D15;
    static constexpr u32 uKILL_SCORE_SIZE = 16;
    static constexpr u32 uDAMAGE_TYPE_BLUEPRINT_TYPE = 0x9643CB29;
    static constexpr u32 uCAN_INCAPACITATE = 0xC6546D48;
    // A damage type that hits the attachments an object carries rather than the object.
    static constexpr u32 uDAMAGES_ATTACHMENTS = 0xBFF10309;
    static constexpr u32 uSCORE_BLUEPRINT_TYPE = 0x2D6282F8;
    static constexpr u32 uSCORE = 0x06833E92;
    static constexpr u32 uSCORE_MULTIPLIER = 0x97E32DD3;
    static constexpr u32 uPROPERTY_ALLEGIANCE = 0xEAC16301;
    static constexpr u32 uPROPERTY_IS_PLAYER = 0x811D042A;
    static constexpr u32 uALLEGIANCE_ENUMERATION = 0x03B215FE;
    // An incapacitated co-op player keeps this much health; an incapacitated AI actor keeps 5.
    static constexpr f32 fINCAPACITATED_PLAYER_HEALTH = 0.1f;
    static constexpr f32 fINCAPACITATED_AI_HEALTH = 5.0f;

    // The server actor with a GUID, as the damage road asks it; null when there is none.
    typedef Talmor_PhysicalObject_DamageActor* (*DamageActorLookup)(u32 uGuid);
    static void SetDamageActorLookup(DamageActorLookup pfnLookup);
    // The server actor with a GUID through that lookup; null when there is none.
    static Talmor_PhysicalObject_DamageActor* FindDamageActor(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    // Without a physics object the last values set are the answers.
    using Kelto_ServerEntity_PhysicalObject::GetPosition;
    Kelto_Vector_3 GetPosition() const override;
    Kelto_Matrix_3x3 GetOrientation() const override;
    Kelto_Vector_3 GetVelocity() const override;
    void SetLinearVelocity(const Kelto_Vector_3& xVelocity) override;
    void SetPosition(const Kelto_Vector_3& xPosition) override;
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients) override;
    void Kill() override;
    // While the AI looks, an object carrying uPO_FLAG_AI_SIGHT_HIT is hit without a test of its shape.
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override;
    void OnSpawned(u32 uSpawner, u32 uFlags) override;
    void ApplyActiveState(Kelto_Entity_StateFlags ucState) override;
    void OnActiveStateChanged(Kelto_Entity_StateFlags ucOld, Kelto_Entity_StateFlags ucNew) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    bool HasClientCreateMessage() override { return true; }
    void SendCreateMessage(u32 uToPlayerGuid, bool bGuaranteed) override;

    // The game's interface.
    // The damage road: immunity, death, incapacitation, the report, the impulse and the kill score.
    virtual void ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill, bool bUnused);
    virtual void WriteClientCreateData(Kelto_Chunk_Stream& xStream);
    virtual Kelto_Vector_3 GetPreviousPosition() const { return m_xPreviousPosition; }
    virtual void SendDamageReport(const Talmor_PhysicalObject_DamageReport& xReport);
    virtual bool CanBeDamagedBy(const Talmor_PhysicalObject_DamageRequest&) { return true; }
    virtual void OnDamaged(u32, f32, u32) {}
    // Plain objects carry nothing; actors answer their own inventory and weapon.
    virtual Talmor_Inventory_System* GetInventorySystem() { return nullptr; }
    virtual Talmor_Inventory_Item* GetCurrentWeapon() { return nullptr; }
    // The centre and radius of the object's bounds in the world; false when it has none.
    virtual bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius);
    virtual bool IsPlayerControlled() const { return false; }
    virtual bool IsAIControlled() const { return false; }
    virtual bool IsExcludedFromPerception() const { return false; }
    virtual Kelto_Vector_3 GetEyePosition() const { return Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    virtual bool CanBeAutoTagged(bool) { return false; }
    // Teleports the object and tells its client entities where it went.
    virtual void TeleportFromStaticMessage(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation);
    virtual void OnDamageApplied(const Talmor_PhysicalObject_DamageReport&) {}
    virtual void OnKilledBy(u32) {}
    // Fires the destroyed event and destroys the entity.
    virtual void SelfDestruct();

    // An explosion at a centre: damage and impulse by the distance to the object's bounds.
    virtual void ApplyRadialDamage(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xUnused,
                                   const Kelto_RadialDamageDescription& xDescription);
    // Applies a level's set-health payload through the damage road; a short payload is reported
    // and not applied.
    void ApplySetHealth(const Kelto_Message& xMessage);
    // Reads a victim damage request and applies it to the victim it names.
    void HandleVictimRequest(const Kelto_Message& xMessage);

    // The game's block: its version, the engine's block, then the game's fields.
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    u32 GetGameFlags() const { return m_uGameFlags; }
    // Stores the mark bit and mirrors it onto the physics object, when there is one.
    void SetPhysicsMark(bool bSet);
    virtual u32 GetSurfaceType() const { return m_uSurfaceType; }
    virtual u32 GetCollisionEffect() const { return m_uCollisionEffect; }
    virtual void SetSurfaceType(u32 uHash) { m_uSurfaceType = uHash; }
    virtual void SetCollisionEffect(u32 uHash) { m_uCollisionEffect = uHash; }
    u32 GetAllegiance() const { return m_uAllegiance; }
    u32 GetLastAttackerGuid() const { return m_uLastAttackerGuid; }
    u32 GetBulletCamOverrideBlueprint() const { return m_uBulletCamOverrideBlueprint; }
    bool IsTagged() const { return m_bTagged; }
    void SetAllegiance(u32 uAllegiance) { m_uAllegiance = uAllegiance; }
    // Health lost at a rate for a time, credited to a source.
    void SetDamageOverTime(f32 fSeconds, f32 fRate, u32 uSourceGuid);
    f32 GetDamageOverTimeRemaining() const { return m_fDamageOverTimeRemaining; }
    u32 GetDamageOverTimeSource() const { return m_uDamageOverTimeSource; }

protected:
    // The kill score the killer's player gets for this object, when the damage's source blueprint gives one.
    void SendKillScore(const Talmor_PhysicalObject_DamageRequest& xRequest, u32 uKiller);

private:
    Kelto_Vector_3 m_xVelocity;
    Kelto_Vector_3 m_xPreviousPosition;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;

    // After the engine's activation or deactivation: the body follows the object's flags.
    void ApplyPhysicsActivity(bool bActive);
    bool IsImmune();

    u32 m_uCollisionEffect;
    u32 m_uSurfaceType;
    u32 m_uAllegiance;
    u32 m_uLastAttackerGuid;
    u32 m_uBulletCamOverrideBlueprint;
    bool m_bTagged;
    u32 m_uGameFlags;
    f32 m_fDamageOverTimeRemaining;
    f32 m_fDamageOverTimeRate;
    u32 m_uDamageOverTimeSource;
};

#endif
