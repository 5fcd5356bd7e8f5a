#ifndef KELTO_ENTITY_RENDERVIEW_H
#define KELTO_ENTITY_RENDERVIEW_H

// What the entity render passes ask of the view: the current camera, its
// frustum planes and the occlusion test. The presentation and visibility
// systems answer through it once they exist; until one is installed there is
// no camera, no plane is tested and every box counts as visible.

#include "kelto/independent/core/kelto_dynamicbvh.h"

class Kelto_Entity_RenderView
{
public:
    virtual ~Kelto_Entity_RenderView() {}
    // False without a current camera.
    virtual bool GetCameraPosition(Kelto_Vector_3& rxPosition) = 0;
    virtual bool GetCameraOrientation(Kelto_Matrix_3x3& rxOrientation) = 0;
    virtual bool GetFrustumPlanes(Kelto_FrustumPlanes& rxPlanes) = 0;
    virtual bool IsVisible(const Kelto_Bounding_Box& xBox, bool bFrustumTest, bool bIsLeaf) = 0;

    // Null removes it.
    static void Install(Kelto_Entity_RenderView* pxView);
    static Kelto_Entity_RenderView* Get();
};

#endif
