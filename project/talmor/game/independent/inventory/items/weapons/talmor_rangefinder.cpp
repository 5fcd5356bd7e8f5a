/*
 * Keeps a ring of recent distances, overwriting the oldest slot once full, with the closeness
 * tolerance looked up on each call; Initialise must size the ring before AddRange can store
 * anything.
 */
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangefinder.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_maths.h"

void Talmor_Rangefinder::Initialise(u32 uCount, f32 fInterval)
{
    m_afRanges.assign(uCount, 0.0f);
    m_uCount = uCount;
    m_uNext = 0;
    m_fInterval = fInterval;
    m_fLastTime = 0.0f;
}

bool Talmor_Rangefinder::AddRange(f32 fDistance, f32 fSyncedTime)
{
    if (m_uCount == 0)
        return false;
    const Kelto_Blueprint* pxSettings = Kelto_Blueprint_System::GetBlueprint(uSETTINGS_BLUEPRINT_TYPE, uSETTINGS_BLUEPRINT);
    const f32 fTolerance = pxSettings ? pxSettings->GetBlueprintValueFloat(uKEY_TOLERANCE, fDEFAULT_TOLERANCE)
                                      : fDEFAULT_TOLERANCE;
    for (f32 fHeld : m_afRanges)
        if (Kelto_Maths::Abs(fHeld - fDistance) < fTolerance)
            return false;
    m_afRanges[m_uNext] = fDistance;
    // With a count of 3 the slot runs 0, 1, 2, 0.
    m_uNext = m_uNext + 1 >= m_uCount ? 0 : m_uNext + 1;
    // Only a stored distance restarts the interval; a rejected one leaves IsDue's timing as it
    // was.
    m_fLastTime = fSyncedTime;
    return true;
}
