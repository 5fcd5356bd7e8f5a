#ifndef TALMOR_SERVERENTITY_TRAP_H
#define TALMOR_SERVERENTITY_TRAP_H

// Traps and trip mines that players place from their inventory. On the server a
// trap arms after a delay, watches its trigger box for a living enemy actor and
// then explodes once as one radial damage; it also explodes when it is shot to
// no health, crediting (and maybe rewarding) the shooter. A trip mine's trigger
// box is a thin box along its wire. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

class Kelto_Message;
class Talmor_EntityDamage_RequestRadial;

static const u16 TALMOR_ENTITYCLASS_TRAP = 0x800D;
static const u16 TALMOR_ENTITYCLASS_TRIPMINE = 0x8015;

// The placement an inventory item sends with TALMOR_MSGID_INVENTORY_CREATE_TRAP: 32 bytes for a trap,
// 60 with the wire of a trip mine.
struct Talmor_TrapPlacement
{
    static constexpr u32 uTRAP_SIZE = 32;
    static constexpr u32 uTRIPMINE_SIZE = 60;

    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    u32 m_uBlueprintHash = 0;
    Kelto_Vector_3 m_xWireEnd = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xWireOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    // Whether the wire fields were there to read.
    bool m_bHasWire = false;

    // False when fewer than uTRAP_SIZE bytes are given; the wire is read when all 60 are there.
    bool Read(const u8* pucData, u32 uSize);
    // The 60-byte form (the wire fields as they are).
    void Write(u8* pucOut) const;
};

class Talmor_ServerEntity_Trap : public Talmor_ServerEntity_PhysicalObject
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0x2D6282F8;
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr u32 uUSE_TRIGGER_BOX = 0x46464AF8;
    static constexpr u32 uARMING_DELAY = 0x5CE659D4;
    static constexpr u32 uTRIGGER_BOX_MIN_X = 0x47E96FB3;
    static constexpr u32 uTRIGGER_BOX_MAX_X = 0x47E96EC5;
    static constexpr u32 uTRIGGER_BOX_MIN_Y = 0x47E9E412;
    static constexpr u32 uTRIGGER_BOX_MAX_Y = 0x47E9E324;
    static constexpr u32 uTRIGGER_BOX_MIN_Z = 0x47EA5871;
    static constexpr u32 uTRIGGER_BOX_MAX_Z = 0x47EA5783;
    static constexpr u32 uHEALTH = 0xB735025C;
    static constexpr u32 uEXPLOSION_EFFECT = 0x4728CC13;
    static constexpr u32 uRADIUS_FULL_DAMAGE = 0xEAE512D6;
    static constexpr u32 uRADIUS_NO_DAMAGE = 0x5C3EDFA5;
    static constexpr u32 uDAMAGE = 0x3E470834;
    static constexpr u32 uDAMAGE_TYPE = 0xDE875A88;
    static constexpr u32 uSKIN = 0x0035E57D;
    static constexpr u32 uTRAP_TYPE = 0x8060C0E6;
    static constexpr u32 uREWARD_VALUE = 0x51DDE356;
    // A damage type that gives no reward for destroying a trap.
    static constexpr u32 uNO_TRAP_REWARD = 0xE2AF55FB;
    static constexpr u32 uREWARD_TRAP_DESTROYED = 0x664C29C9;
    enum : s32
    {
        TYPE_TRIPMINE = 1,
        // Goes off only when it is shot to no health.
        TYPE_SHOT_ONLY = 2,
        TYPE_DEFAULT = 3,
    };

    // Relative to an actor, by its posture value.
    static const Kelto_Bounding_Box& GetPostureBox(s32 iPosture);

    Talmor_ServerEntity_Trap(u16 usClassification, u32 uGuid, u32 uOwnerGuid, bool bMostDerived);
    ~Talmor_ServerEntity_Trap() override;

    // The registry's create function of class 0x800D (owner 999).
    static Kelto_Entity_Server* Create(u32 uGuid);
    // A trap placed from an inventory item: the placement record and the actor who placed it.
    // A record shorter than the trap's (a trip mine's) size, or naming no trap blueprint, creates
    // nothing (reported, rate-limited). The new trap is told to the clients. Null when none was made.
    // uGuid KELTO_GUID_UNREGISTERED: the trap takes a new game-created GUID.
    static Talmor_ServerEntity_Trap* CreateFromMessage(const void* pvPayload, u32 uSize, u32 uOwnerGuid,
                                                       u32 uGuid = KELTO_GUID_UNREGISTERED);
    // The same with the message's data, its sender the owner.
    static Talmor_ServerEntity_Trap* CreateFromMessage(const Kelto_Message* pxMessage);
    static Talmor_ServerEntity_Trap* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Trap>& GetList();
    // Every trap the player placed destroys itself: owned by the player or by one of its actors.
    static void DestroyAllOwnedBy(u32 uPlayerGuid);
    // The traps' debug-draw switch; drawing does nothing on the console server.
    static bool IsDebugDrawEnabled();
    static void SetDebugDrawEnabled(bool bEnabled);
    // Where the explosions go; null restores the server's radial damage.
    typedef void (*RadialApplier)(Talmor_EntityDamage_RequestRadial& rxRequest);
    static void SetRadialApplier(RadialApplier pfnApply);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool TestLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override;
    // Without a body of its own the trap is bounded by its trigger box, which is also its hit box.
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;
    void OnDamageApplied(const Talmor_PhysicalObject_DamageReport& xReport) override;

    // Marks the trap for destruction and tells its client entities whether it exploded.
    virtual void DestroyAndNotify();
    virtual void Place(const Talmor_TrapPlacement& xPlacement);
    virtual Kelto_OBB GetTriggerBox();

    // Whether the trigger box at the trap's position overlaps the box; never for an unshootable trap.
    bool IsInBox(const Kelto_Bounding_Box& xBox);
    // The first living enemy actor whose posture box meets the trigger box; 999 when none.
    u32 FindVictim();
    void Explode();

    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    void SetOwnerGuid(u32 uOwnerGuid);
    u32 GetExplosionEffectHash() const { return m_uExplosionEffectHash; }
    u32 GetDamageTypeHash() const { return m_uDamageTypeHash; }
    const Kelto_Bounding_Box& GetTriggerBoxLocal() const { return m_xTriggerBox; }
    bool IsShootable() const { return m_bShootable; }
    void SetShootable(bool bShootable) { m_bShootable = bShootable; }
    bool UsesTriggerBox() const { return m_bUseTriggerBox; }
    bool HasExploded() const { return m_bExploded; }
    f32 GetRadiusFor100PercentDamage() const { return m_fRadiusFor100PercentDamage; }
    f32 GetRadiusFor0PercentDamage() const { return m_fRadiusFor0PercentDamage; }
    f32 GetDamage() const { return m_fDamage; }
    f32 GetPlacementTime() const { return m_fPlacementTime; }
    f32 GetArmingDelay() const { return m_fArmingDelay; }
    u32 GetDamagerPlayerInfoGuid() const { return m_uDamagerPlayerInfoGuid; }
    u32 GetDamagerGuid() const { return m_uDamagerGuid; }
    u32 GetSequenceId() const { return m_uSequenceId; }
    s32 GetTrapType() const { return m_iTrapType; }

protected:
    // The trap's own record, without the version word.
    void ReadTrapRecord(Kelto_Chunk_Stream& xStream, u32 uVersion);
    void WriteTrapRecord(Kelto_Chunk_Stream& xStream);

    u32 m_uOwnerGuid;
    u32 m_uExplosionEffectHash;
    u32 m_uDamageTypeHash;
    Kelto_Bounding_Box m_xTriggerBox;
    bool m_bShootable;
    bool m_bUseTriggerBox;
    bool m_bExploded;
    f32 m_fRadiusFor100PercentDamage;
    f32 m_fRadiusFor0PercentDamage;
    f32 m_fDamage;
    f32 m_fPlacementTime;
    f32 m_fArmingDelay;
    u32 m_uDamagerPlayerInfoGuid;
    u32 m_uDamagerGuid;
    u32 m_uSequenceId;
    s32 m_iTrapType;
};

class Talmor_ServerEntity_TripMine : public Talmor_ServerEntity_Trap
{
public:
    static constexpr u32 uCHUNK_VERSION = 0;
    // The wire's box is this much larger than the wire on every side.
    static constexpr f32 fWIRE_HALF_THICKNESS = 0.025f;
    // The box hangs this far below the wire.
    static constexpr f32 fWIRE_DROP = 0.2f;

    Talmor_ServerEntity_TripMine(u16 usClassification, u32 uGuid, u32 uOwnerGuid, bool bMostDerived);
    ~Talmor_ServerEntity_TripMine() override;

    // The registry's create function of class 0x8015 (owner 999).
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_TripMine>& GetList();

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;
    void Place(const Talmor_TrapPlacement& xPlacement) override;
    Kelto_OBB GetTriggerBox() override;

    const Kelto_Vector_3& GetWireEnd() const { return m_xWireEnd; }
    const Kelto_Quat& GetWireOrientation() const { return m_xWireOrientation; }

private:
    Kelto_Vector_3 m_xWireEnd;
    Kelto_Quat m_xWireOrientation;
};

#endif
