#ifndef TALMOR_MSG_PROJECTILE_H
#define TALMOR_MSG_PROJECTILE_H

// The four records that carry projectiles between machines: the two client
// updates (the engine's 80-byte physical-object record, then the projectile's
// own fields), the creation request an item sends to its actor and the launch
// of a held projectile. Every record is written and read field by field,
// little-endian; a reader refuses a payload shorter than its record.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"

class Kelto_Message;
class Kelto_ReportLimiter;
class Talmor_ServerEntity_Projectile;
class Talmor_ServerProjectile_GenericProjectile;

static const u16 TALMOR_ENTITYCLASS_GENERICPROJECTILE = 0x800B;

struct Talmor_ProjectileClientUpdate
{
    static constexpr u32 uSIZE = 100;
    Kelto_PhysicalObject_ClientUpdate m_xBase;
    u32 m_uOwnerGuid = 999;
    f32 m_fScale = 1.0f;
    bool m_bLaunched = false;
    u32 m_uBPType = 0;
    u32 m_uMyBP = 0;

    static void Fill(Talmor_ProjectileClientUpdate& rxRecord, const Talmor_ServerEntity_Projectile& xProjectile);
    void Serialise(u8* pucOut) const;
    // False when fewer than uSIZE bytes are given.
    bool Read(const u8* pucData, u32 uSize);
};

struct Talmor_GenericProjectileClientUpdate : Talmor_ProjectileClientUpdate
{
    static constexpr u32 uSIZE = 104;
    static constexpr u8 ucNUM_FIELDS = 16 + 6;
    u32 m_uTargetGuid = 999;

    static void Fill(Talmor_GenericProjectileClientUpdate& rxRecord,
                     const Talmor_ServerProjectile_GenericProjectile& xProjectile);
    void Serialise(u8* pucOut) const;
    bool Read(const u8* pucData, u32 uSize);
    // The update description of the generic projectile: false for any message but the client
    // update, or when the pair is registered already ("already exists").
    static bool RegisterNetMsg(u16 usMessageID, u16 usClassification);
};

struct Talmor_GenericProjectileCreateData
{
    static constexpr u32 uSIZE = 60;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xSpareVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    f32 m_fDamageMultiplier = 1.0f;
    u32 m_uBlueprintHash = 0;
    bool m_bLaunched = false;
    u32 m_uSpareGuid = 999;
    bool m_bNoFuse = false;

    void Serialise(u8* pucOut) const;
    bool Read(const u8* pucData, u32 uSize);
};

struct Talmor_ProjectileLaunchData
{
    static constexpr u32 uSIZE = 56;
    u32 m_uClassification = TALMOR_ENTITYCLASS_GENERICPROJECTILE;
    u32 m_uProjectileGuid = 999;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 m_fDamageMultiplier = 1.0f;
    f32 m_fFuseTime = 0.0f;

    void Serialise(u8* pucOut) const;
    bool Read(const u8* pucData, u32 uSize);
};

// Reads a message's payload into a record; a short payload is refused and reported (rate-limited
// per record kind) with the message ID and size.
bool Talmor_ReadProjectileRecord(Talmor_GenericProjectileClientUpdate& rxRecord, const Kelto_Message& xMessage);
bool Talmor_ReadProjectileRecord(Talmor_GenericProjectileCreateData& rxRecord, const Kelto_Message& xMessage);
bool Talmor_ReadProjectileRecord(Talmor_ProjectileLaunchData& rxRecord, const Kelto_Message& xMessage);

#endif
