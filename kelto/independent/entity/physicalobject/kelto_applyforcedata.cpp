/*
 * Turns a distance into a push and a damage with values read from level data. ReadFromBlueprint
 * fills the structure, and GetForceAtDistance and GetDamageAtDistance then feed their own near and
 * far values, with the same two distances, into the shared Falloff. Before the read, the default
 * fields give 0 for both.
 */
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Kelto_ApplyForceData::ReadFromBlueprint(u32 uForcesHash)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uFORCES_TYPE_HASH, uForcesHash);
    // A missing blueprint leaves the structure as it was, m_uBlueprint included, so a caller that
    // ignores the result goes on with the old values.
    if (!pxBlueprint)
    {
        KELTO_ASSERTF(false, "Failed to extract data from FORCES blueprint %d", (int)uForcesHash);
        return false;
    }
    m_uBlueprint = uForcesHash;
    m_fDamageNear = pxBlueprint->GetBlueprintValueFloat(uDAMAGE_NEAR_KEY, m_fDamageNear);
    m_fDamageFar = pxBlueprint->GetBlueprintValueFloat(uDAMAGE_FAR_KEY, m_fDamageFar);
    m_fNearDistance = pxBlueprint->GetBlueprintValueFloat(uNEAR_DISTANCE_KEY, m_fNearDistance);
    m_fFarDistance = pxBlueprint->GetBlueprintValueFloat(uFAR_DISTANCE_KEY, m_fFarDistance);
    m_fForceNear = pxBlueprint->GetBlueprintValueFloat(uFORCE_NEAR_KEY, m_fForceNear);
    m_fForceFar = pxBlueprint->GetBlueprintValueFloat(uFORCE_FAR_KEY, m_fForceFar);
    m_uDamageType = pxBlueprint->GetBlueprintValueHash(uDAMAGE_TYPE_KEY, m_uDamageType);
    // Level data writes 1 for "no damage type".
    if (m_uDamageType == 1)
        m_uDamageType = 0;
    m_uParticleEffect = pxBlueprint->GetBlueprintValueHash(uPARTICLE_EFFECT_KEY, m_uParticleEffect);
    m_uSound = pxBlueprint->GetBlueprintValueHash(uSOUND_KEY, m_uSound);
    m_bVelocityChange = pxBlueprint->GetBlueprintValueBool(uVELOCITY_CHANGE_KEY, m_bVelocityChange);
    return true;
}

// With near 2, far 6 and values 100 and 20, a distance of 3 is a quarter of the way and gives 100
// + (20 - 100) * 0.25 = 80. The near test comes first: when both distances are 5, a distance of 5
// gives the near value and 5.1 the far one.
f32 Kelto_ApplyForceData::Falloff(f32 fNear, f32 fFar, f32 fNearValue, f32 fFarValue, f32 fDistance)
{
    if (fDistance <= fNear)
        return fNearValue;
    if (fDistance >= fFar)
        return fFarValue;
    // Reached only with fNear < fDistance < fFar, so the span is not zero.
    return Kelto_Maths::Lerp(fNearValue, fFarValue, (fDistance - fNear) / (fFar - fNear));
}

f32 Kelto_ApplyForceData::GetForceAtDistance(f32 fDistance) const
{
    return Falloff(m_fNearDistance, m_fFarDistance, m_fForceNear, m_fForceFar, fDistance);
}

f32 Kelto_ApplyForceData::GetDamageAtDistance(f32 fDistance) const
{
    return Falloff(m_fNearDistance, m_fFarDistance, m_fDamageNear, m_fDamageFar, fDistance);
}
