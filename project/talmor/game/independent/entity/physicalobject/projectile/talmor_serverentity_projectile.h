#ifndef TALMOR_SERVERENTITY_PROJECTILE_H
#define TALMOR_SERVERENTITY_PROJECTILE_H

// Projectiles on the server: grenades, thrown objects, launched grenades.
// The base owns the owner relation, the body that never hits its owner, the
// launch and the full client update; the generic projectile adds its tuning,
// the fuse, impacts, direct hits, the explosion and the dud that comes to
// rest and may turn into a pickup. Main thread only.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

class Kelto_ReportLimiter;
class Talmor_GenericProjectileData;
class Talmor_EntityDamage_RequestVictim;
class Talmor_EntityDamage_RequestRadial;
class Talmor_EntityDamage_ApplyToEnvironment;

// Where a projectile's hits go; the damage road unless a test puts its own in.
class Talmor_ProjectileDamageSink
{
public:
    virtual ~Talmor_ProjectileDamageSink() {}
    virtual void ApplyVictim(Talmor_EntityDamage_RequestVictim& rxRequest) = 0;
    virtual void ApplyRadial(Talmor_EntityDamage_RequestRadial& rxRequest) = 0;
    virtual void SendToEnvironment(const Talmor_EntityDamage_ApplyToEnvironment& xRecord, u32 uFromGuid) = 0;
};

class Talmor_ServerEntity_Projectile : public Talmor_ServerEntity_PhysicalObject
{
public:
    static constexpr u32 uCOLLISION_CATEGORY = 4;
    static constexpr u16 usPOLYGON_FLAGS_TO_IGNORE = 0x204;
    static constexpr u16 usPOLYGON_FLAG_LAUNCHED = 0x200;
    static constexpr u32 uITEM_GROUP = 0x00317B13;
    static constexpr s32 iTHROWING_ITEM_CLASS = 2;

    Talmor_ServerEntity_Projectile(u16 usClassification, u32 uGuid, u32 uOwnerGuid, bool bMostDerived);
    ~Talmor_ServerEntity_Projectile() override;

    static Talmor_ServerEntity_Projectile* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Projectile>& GetList();

    // The projectile a launch from an actor may release: one that exists, is not launched yet and
    // is owned by that actor; null otherwise (reported, rate-limited). The actor's launch
    // message handler asks this before it calls Launch.
    static Talmor_ServerEntity_Projectile* FindLaunchableBy(u32 uProjectileGuid, u32 uActorGuid);
    // The refused launches' reports, counted over the whole run.
    static Kelto_ReportLimiter& GetLaunchReportLimiter();
    // Room beyond the held projectile for the arm that throws it.
    static constexpr f32 fHAND_REACH = 2.5f;
    // How far from where the server holds the projectile a launch may leave: the arm's reach, and
    // what the actor can have moved (at the speed given, its server copy's, at least a body on foot's)
    // over the lag a hit claim is allowed, by which the thrower's machine draws it ahead of that copy.
    static f32 GetLaunchReach(f32 fActorSpeed);
    // Bounds a launch another machine sent to what its actor could throw: within the launch reach of
    // where the server holds the projectile, with a clear line from there, at its data's throw speed
    // while the actor lives and is not down (at a drop's 1 m/s when it is), with its data's full fuse
    // (the thrower's item loads it when the throw begins and sends it as it is). A launch beyond them
    // is placed at that hand, its speed set to that one in its own direction (the actor's aim when it
    // has none), its fuse made the data's. True when the record was changed
    // (reported, rate-limited through the launch limiter); a launch that names no projectile of the
    // actor's is left to FindLaunchableBy.
    static bool BoundRemoteLaunch(Talmor_ProjectileLaunchData& rxLaunch, u32 uActorGuid);

    void Update() override;
    // Pushes the full state to every client at once (also at launch).
    void SendClientUpdate() override;

    virtual void Launch(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                        const Kelto_Vector_3& xVelocity, u32 uIgnoreGuid, f32 fDamageMultiplier, f32 fFuseTime);
    virtual void OnLaunched() {}

    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    f32 GetDamageMultiplier() const { return m_fDamageMultiplier; }
    bool IsLaunched() const { return m_bLaunched; }
    // Game seconds since the launch, counted by the updates (0 until launched).
    f32 GetFlightTime() const { return m_fFlightTime; }
    f32 GetFuseTime() const { return m_fFuseTime; }

protected:
    // The record of the class, written into the buffer; its size.
    virtual u32 FillUpdateRecord(u8* pucOut) const;
    // The physics handle of a server or client physical object with that GUID; -1 when none.
    static s32 FindBodyHandle(u32 uGuid);

    f32 m_fDamageMultiplier;
    bool m_bLaunched;
    f32 m_fFlightTime;
    f32 m_fFuseTime;
    u32 m_uOwnerGuid;
};

class Talmor_ServerProjectile_GenericProjectile : public Talmor_ServerEntity_Projectile
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0x2D6282F8;
    static constexpr u32 uCHUNK_VERSION = 2;
    static constexpr u32 uALIGN_TO_VELOCITY = 0xCFBD765D;
    static constexpr u32 uREVERSE_ALIGNMENT = 0x65CA6A4B;
    static constexpr u32 uFLAG_AI_REACTS = 0x2;
    static constexpr u32 uFLAG_IGNORE_202 = 0x8;
    static constexpr f32 fALIGN_MIN_SPEED_SQUARED = 0.1f;

    Talmor_ServerProjectile_GenericProjectile(u16 usClassification, u32 uGuid,
                                              const Talmor_GenericProjectileCreateData* pxData, u32 uOwnerGuid,
                                              bool bMostDerived);
    ~Talmor_ServerProjectile_GenericProjectile() override;

    // Creates a projectile held by its owner or already launched; null when it cannot be made.
    static Talmor_ServerProjectile_GenericProjectile* Create(const Talmor_GenericProjectileCreateData& xData,
                                                            u32 uOwnerGuid);
    // The creation request an actor received: a full 60-byte record naming a projectile blueprint
    // with data, its multiplier clamped to [0, 1]; otherwise nothing is made (reported,
    // rate-limited). Whether the sending machine may ask for it is the actor's check.
    static Talmor_ServerProjectile_GenericProjectile* CreateFromMessage(const Kelto_Message* pxMessage);
    static Talmor_ServerProjectile_GenericProjectile* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerProjectile_GenericProjectile>& GetList();
    // How many projectiles the owner holds in the hand (made, not launched, not going).
    static u32 CountHeldBy(u32 uOwnerGuid);
    // Null: hits go down the damage road.
    static void SetDamageSink(Talmor_ProjectileDamageSink* pxSink);

    void Update() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return false; }

    void Launch(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xVelocity,
                u32 uIgnoreGuid, f32 fDamageMultiplier, f32 fFuseTime) override;
    // Detonates now; the projectile is destroyed afterwards (a projectile without data stays).
    virtual void Explode();
    virtual u32 GetImpactDamageTypeHash() const;
    virtual u32 GetExplosionDamageTypeHash() const;
    virtual bool CheckFlag(u32) const { return true; }
    bool IsReactedToByAI() const;

    void OnImpact(const Kelto_Vector_3& xNormal);
    void OnTouchObject(u32 uGuid, s32 iHandle);
    void MakeInert();

    const Talmor_GenericProjectileData* GetProjectileData() const { return m_pxProjectileData; }
    u32 GetTargetGuid() const { return m_uTargetGuid; }
    bool IsInert() const { return m_bInert; }
    bool AlignsToVelocity() const { return m_bAlignToVelocity; }
    bool ReversesAlignment() const { return m_bReverseAlignment; }
    const Kelto_Vector_3& GetLastImpactNormal() const { return m_xLastImpactNormal; }
    f32 GetTimeSinceCreation() const { return m_fTimeSinceCreation; }

protected:
    u32 FillUpdateRecord(u8* pucOut) const override;

private:
    bool IsArming() const;

    const Talmor_GenericProjectileData* m_pxProjectileData;
    u32 m_uTargetGuid;
    bool m_bAlignToVelocity;
    bool m_bReverseAlignment;
    bool m_bInert;
    Kelto_Vector_3 m_xLastImpactNormal;
    f32 m_fTimeSinceCreation;
};

#endif
