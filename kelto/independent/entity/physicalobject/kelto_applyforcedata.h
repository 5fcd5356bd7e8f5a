#ifndef KELTO_APPLYFORCEDATA_H
#define KELTO_APPLYFORCEDATA_H

// The push and damage a "FORCES" blueprint gives as a function of distance:
// the near values up to the near distance, the far values from the far
// distance on, a straight blend between them.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_ApplyForceData
{
    static constexpr u32 uFORCES_TYPE_HASH = 0xB45FD2E8u;
    static constexpr u32 uDAMAGE_NEAR_KEY = 0x6DD81B43u;
    static constexpr u32 uDAMAGE_FAR_KEY = 0x89C29598u;
    static constexpr u32 uNEAR_DISTANCE_KEY = 0x911AC639u;
    static constexpr u32 uFAR_DISTANCE_KEY = 0xD321C6E6u;
    static constexpr u32 uFORCE_NEAR_KEY = 0xEB311BC9u;
    static constexpr u32 uFORCE_FAR_KEY = 0xE8A46C52u;
    static constexpr u32 uDAMAGE_TYPE_KEY = 0x2E590A59u;
    static constexpr u32 uPARTICLE_EFFECT_KEY = 0xE294E98Eu;
    static constexpr u32 uSOUND_KEY = 0x912F1E5Bu;
    static constexpr u32 uVELOCITY_CHANGE_KEY = 0x26650A5Fu;

    f32 m_fDamageNear = 0.0f;
    f32 m_fDamageFar = 0.0f;
    f32 m_fNearDistance = 0.0f;
    f32 m_fFarDistance = 0.0f;
    f32 m_fForceNear = 0.0f;
    f32 m_fForceFar = 0.0f;
    u32 m_uDamageType = 0;
    u32 m_uParticleEffect = 0;
    u32 m_uSound = 0;
    u32 m_uBlueprint = 0;
    bool m_bVelocityChange = false;

    void Clear() { *this = Kelto_ApplyForceData(); }
    // Parameters the blueprint lacks keep their values; false (reported) without the blueprint.
    bool ReadFromBlueprint(u32 uForcesHash);
    f32 GetForceAtDistance(f32 fDistance) const;
    f32 GetDamageAtDistance(f32 fDistance) const;

    static f32 Falloff(f32 fNear, f32 fFar, f32 fNearValue, f32 fFarValue, f32 fDistance);
};

#endif
