#include "project/talmor/game/independent/animation/talmor_skinanimation.h"

#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"

Kelto_Animation* Talmor_GetSkinAnimation(Kelto_ClientEntity_PhysicalObject* pxObject)
{
    Kelto_PhysicalObject_Skin* pxSkin = pxObject ? pxObject->GetSkin() : nullptr;
    Kelto_MoveAnimation_AnimationInstance* pxInstance =
        pxSkin ? dynamic_cast<Kelto_MoveAnimation_AnimationInstance*>(pxSkin->GetMoveAnimation()) : nullptr;
    return pxInstance ? &pxInstance->GetAnimation() : nullptr;
}
