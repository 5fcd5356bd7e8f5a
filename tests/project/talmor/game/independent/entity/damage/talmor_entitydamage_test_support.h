#ifndef TALMOR_ENTITYDAMAGE_TEST_SUPPORT_H
#define TALMOR_ENTITYDAMAGE_TEST_SUPPORT_H

#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"

// A blast of 100 that needs a clear sight line to its victim: whole within 3 m, nothing from 8 m,
// no impulse, no weapon, no damage type; for the tests of what a blast's sight line lets through.
inline Talmor_EntityDamage_RequestRadial Talmor_TestSightBlast(const Kelto_Vector_3& xCentre, u32 uAttackerGuid,
                                                               u32 uInstigatorGuid = KELTO_GUID_UNREGISTERED)
{
    Talmor_EntityDamage_RequestRadial xBlast;
    xBlast.m_uDamageTypeHash = 0;
    xBlast.m_pxItemBlueprint = nullptr;
    xBlast.m_uAttackerGuid = uAttackerGuid;
    xBlast.m_uInstigatorGuid = uInstigatorGuid;
    xBlast.m_uSequenceId = 0;
    xBlast.m_fDamage = 100.0f;
    xBlast.m_fTime = 0.0f;
    xBlast.m_uWeaponHash = 0;
    xBlast.m_fImpulse = 0.0f;
    xBlast.m_uIgnoreGuid = KELTO_GUID_UNREGISTERED;
    xBlast.m_uCollisionEffectHash = 0;
    xBlast.m_fRadiusFor100PercentDamage = 3.0f;
    xBlast.m_fRadiusFor0PercentDamage = 8.0f;
    xBlast.m_bRequireLineOfSight = true;
    xBlast.m_xCentre = xCentre;
    return xBlast;
}

#endif
