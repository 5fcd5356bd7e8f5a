/*
 * Holds the decoded settings of one projectile blueprint and gives read access to them through
 * plain getters. A decoded record comes from the static Find, which returns a const pointer into a
 * shared cache, so callers neither change nor delete it. Decode is private, so a record
 * constructed directly holds just the defaults. The pointer stays good until ClearAll, which
 * callers must allow for before they keep one.
 */
#ifndef TALMOR_GENERICPROJECTILEDATA_H
#define TALMOR_GENERICPROJECTILEDATA_H

// A projectile blueprint decoded once: looks, physics, fuse, impact behaviour, damage and
// the throwing parameters. Records are cached by blueprint hash until the cache is cleared
// (at every player initialisation and at shutdown).

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;
// A forward declaration is enough for the pointer, but the destructor must stay in the .cpp, where
// the full type is known and the delete can run the box's own destructor.
class Kelto_CollisionObject_Box;

class Talmor_GenericProjectileData
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0x2D6282F8u;
    // Stored as the collision proxy when the blueprint was not found; apart from the hash, the
    // other fields then hold their defaults.
    static constexpr u32 uCOLLISION_PROXY_MISSING = 4;
    // One bit each, to be combined in m_uFlags: FLAG_0 with FLAG_2 is 5.
    enum : u32
    {
        FLAG_0 = 1u << 0,
        FLAG_AI_REACTS = 1u << 1,
        FLAG_2 = 1u << 2,
        FLAG_IGNORE_POLYGON_FLAGS_202 = 1u << 3,
    };

    Talmor_GenericProjectileData();
    ~Talmor_GenericProjectileData();
    // The record owns its box through a raw pointer, so a copy would delete the same box a second
    // time.
    Talmor_GenericProjectileData(const Talmor_GenericProjectileData&) = delete;
    Talmor_GenericProjectileData& operator=(const Talmor_GenericProjectileData&) = delete;

    // The record cached under the key, decoded from (type, hash) on the first request; null
    // when the cache refused a new record.
    static const Talmor_GenericProjectileData* Find(u32 uKey, u32 uBlueprintType, u32 uBlueprintHash);
    // Deletes the records, not just the index, so pointers obtained from Find must be dropped
    // before this runs.
    static void ClearAll();
    // Counts records made for missing blueprints too, since those stay in the cache.
    static u32 GetNumCached();

    u32 GetSkin() const { return m_uSkin; }
    u32 GetAttachedObject() const { return m_uAttachedObject; }
    u32 GetTrailEffect() const { return m_uTrailEffect; }
    u32 GetCollisionEffectHash() const { return m_uCollisionEffectHash; }
    // Reads the same field as GetArcTrailTemplate.
    u32 GetValue16() const { return m_uValue16; }
    // The particle template of a thrown item's aim arc: the projectile itself does not read it.
    u32 GetArcTrailTemplate() const { return m_uValue16; }
    u32 GetAttachMarker() const { return m_uAttachMarker; }
    u32 GetHoldMarker() const { return m_uHoldMarker; }
    u32 GetRestAnimation() const { return m_uRestAnimation; }
    u32 GetLoopSound() const { return m_uLoopSound; }
    // The hash given on the request that created the record, set even if no blueprint was found
    // for it.
    u32 GetBlueprintHash() const { return m_uBlueprintHash; }
    u32 GetImpactDamageType() const { return m_uImpactDamageType; }
    u32 GetExplosionDamageType() const { return m_uExplosionDamageType; }
    u32 GetCameraShakeHash() const { return m_uCameraShakeHash; }
    u32 GetValue52() const { return m_uValue52; }
    f32 GetImpactDamage() const { return m_fImpactDamage; }
    f32 GetImpactForce() const { return m_fImpactForce; }
    f32 GetValue64() const { return m_fValue64; }
    f32 GetValue68() const { return m_fValue68; }
    f32 GetExplosionDamage() const { return m_fExplosionDamage; }
    f32 GetExplosionForce() const { return m_fExplosionForce; }
    f32 GetExplosionInnerRadius() const { return m_fExplosionInnerRadius; }
    f32 GetExplosionOuterRadius() const { return m_fExplosionOuterRadius; }
    f32 GetValue88() const { return m_fValue88; }
    f32 GetValue92() const { return m_fValue92; }
    f32 GetRestitution() const { return m_fRestitution; }
    f32 GetMaxSpeedAfterImpact() const { return m_fMaxSpeedAfterImpact; }
    f32 GetFriction() const { return m_fFriction; }
    f32 GetGravityScale() const { return m_fGravityScale; }
    f32 GetMass() const { return m_fMass; }
    f32 GetLaunchSpeed() const { return m_fLaunchSpeed; }
    // The throw and aim angles are returned in radians, ready for trigonometry without conversion.
    f32 GetThrowAngle() const { return m_fThrowAngle; }
    f32 GetThrowAngleMin() const { return m_fThrowAngleMin; }
    f32 GetThrowAngleMax() const { return m_fThrowAngleMax; }
    f32 GetFuseTime() const { return m_fFuseTime; }
    // Expected in 0 to 4: 2 takes the box's z range from the skin, and 4 is
    // uCOLLISION_PROXY_MISSING.
    s32 GetCollisionProxy() const { return m_iCollisionProxy; }
    s32 GetImpactType() const { return m_iImpactType; }
    // Null when the blueprint is missing, gives no positive size, or uses proxy 2 with a skin that
    // can't be found. The record keeps ownership.
    const Kelto_CollisionObject_Box* GetCollisionBox() const { return m_pxCollisionBox; }
    // Each of the three aim angles is PI, or 180 degrees, unless the blueprint sets it.
    f32 GetAimAngle1() const { return m_fAimAngle1; }
    f32 GetAimAngle2() const { return m_fAimAngle2; }
    f32 GetAimAngle3() const { return m_fAimAngle3; }
    f32 GetArmingTime() const { return m_fArmingTime; }
    u32 GetPickupBlueprint() const { return m_uPickupBlueprint; }
    // Test against the FLAG_ bits; a flag the blueprint doesn't mention is clear.
    u32 GetFlags() const { return m_uFlags; }

private:
    void Decode(u32 uBlueprintHash, u32 uBlueprintType);

    u32 m_uSkin;
    u32 m_uAttachedObject;
    u32 m_uTrailEffect;
    u32 m_uCollisionEffectHash;
    u32 m_uValue16;
    u32 m_uAttachMarker;
    u32 m_uHoldMarker;
    u32 m_uRestAnimation;
    u32 m_uLoopSound;
    u32 m_uBlueprintHash;
    u32 m_uImpactDamageType;
    u32 m_uExplosionDamageType;
    u32 m_uCameraShakeHash;
    u32 m_uValue52;
    f32 m_fImpactDamage;
    f32 m_fImpactForce;
    f32 m_fValue64;
    f32 m_fValue68;
    f32 m_fExplosionDamage;
    f32 m_fExplosionForce;
    f32 m_fExplosionInnerRadius;
    f32 m_fExplosionOuterRadius;
    f32 m_fValue88;
    f32 m_fValue92;
    f32 m_fRestitution;
    f32 m_fMaxSpeedAfterImpact;
    f32 m_fFriction;
    f32 m_fGravityScale;
    f32 m_fMass;
    f32 m_fLaunchSpeed;
    f32 m_fThrowAngle;
    f32 m_fThrowAngleMin;
    f32 m_fThrowAngleMax;
    f32 m_fFuseTime;
    s32 m_iCollisionProxy;
    s32 m_iImpactType;
    // Allocated by Decode and deleted by the destructor; null means no box.
    Kelto_CollisionObject_Box* m_pxCollisionBox;
    f32 m_fAimAngle1;
    f32 m_fAimAngle2;
    f32 m_fAimAngle3;
    f32 m_fArmingTime;
    u32 m_uPickupBlueprint;
    u32 m_uFlags;
};

#endif
