#ifndef TALMOR_PHYSICALOBJECT_DAMAGE_H
#define TALMOR_PHYSICALOBJECT_DAMAGE_H

// What the game's damage road reads of a damage request against one victim, the
// report it hands on to the victim's client entities, and what it asks of the
// server actor when the victim is one. The damage messages build the request from
// their records; the server actor answers the actor's questions for its own GUID.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/network/kelto_message.h"

struct Talmor_PhysicalObject_DamageRequest
{
    u32 m_uDamageTypeHash = 0;
    u32 m_uSourceBlueprintHash = 0;
    u32 m_uAttackerGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
    f32 m_fAmount = 0.0f;
    f32 m_fTime = 0.0f;
    u32 m_uVictimGuid = KELTO_GUID_UNREGISTERED;
    Kelto_Vector_3 m_xHitPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // A unit vector.
    Kelto_Vector_3 m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xSecondVector = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    f32 m_fImpulse = 0.0f;
    s32 m_iHitPart = -1;
    // Carried on into the report the clients get.
    s32 m_iSecondaryHitPart = -1;
    u32 m_uSequenceId = 0;
    u32 m_uCollisionEffectHash = 0;
    bool m_abHitFlags[6] = {false, false, false, false, false, false};
    // Copied into the kill score.
    u32 m_uScoreID = 0;
    u8 m_ucScoreFlag = 0;
    // An AI actor may be incapacitated only when the first is set and none of the others.
    bool m_bAllowsIncapacitation = false;
    bool m_bForbidsIncapacitation = false;
    bool m_bForbidsIncapacitationByWeapon = false;
    bool m_bForbidsIncapacitationByScene = false;
};

struct Talmor_PhysicalObject_DamageReport
{
    Talmor_PhysicalObject_DamageRequest m_xRequest;
    f32 m_fAmount = 0.0f;
    u32 m_uVictimGuid = KELTO_GUID_UNREGISTERED;
    f32 m_fHealthAfter = 0.0f;
    u32 m_uAttackerGuid = KELTO_GUID_UNREGISTERED;
    u32 m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
};

class Talmor_PhysicalObject_DamageActor
{
public:
    virtual ~Talmor_PhysicalObject_DamageActor() {}
    virtual bool IsPlayer() const = 0;
    virtual bool IsIncapacitated() const = 0;
    virtual bool IsProtected() const = 0;
    virtual bool IsIgnoredByAI() const = 0;
    // Percent.
    virtual f32 GetIncapacitationChance() const = 0;
    // Seconds.
    virtual f32 GetIncapacitationCooldown() const = 0;
    virtual u32 GetLinkedGuid() const = 0;
    virtual bool BrainRefusesIncapacitation() = 0;
    virtual bool FindFallPosition(Kelto_Vector_3& rxPosition) = 0;
    // Stance 3, the incapacitation timer restarted, the player's physics set; null: no fall.
    virtual void Incapacitate(const Kelto_Vector_3* pxFallPosition) = 0;
};

#endif
