/*
 * Fills in a skin by hand (one bone, its rest pose, one marker) only when the animation system has
 * just created it, so a second call with the same name gets the first skin back with its marker
 * unmoved.
 */
#include "tests/support/kelto_test_markerskin.h"

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"

Kelto_Hierarchy* Kelto_TestMarkerSkin(const char* szName, u32 uMarker, const Kelto_Vector_3& xPlace, bool* pbMade)
{
    Kelto_Hierarchy* pxSkin = nullptr;
    const bool bMade = Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin);
    if (pbMade)
        *pbMade = bMade;
    // Also covers a failed creation, where pxSkin can still be null and must not be dereferenced
    // below.
    if (!bMade)
        return pxSkin;
    pxSkin->Initialise(0, 1);
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    xSkeleton.m_aiParentBones[0] = -1;
    xSkeleton.m_axRestPose[0] = Kelto_Hierarchy_RestPose{{0.0f, 0.0f, 0.0f}, {0, 0, 0, 1}};
    Kelto_Hierarchy_MarkerPoint xMarker;
    xMarker.m_afPosition[0] = xPlace.x;
    xMarker.m_afPosition[1] = xPlace.y;
    xMarker.m_afPosition[2] = xPlace.z;
    const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        xMarker.m_afOrientation[k] = afIdentity[k];
    xMarker.m_iBoneIndex = -1;
    xMarker.m_uNameHash = uMarker;
    xSkeleton.m_axMarkerPoints.push_back(xMarker);
    return pxSkin;
}
