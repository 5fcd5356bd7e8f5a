#include "project/talmor/game/independent/animation/talmor_skinanimation.h"

#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"

Kelto_Animation* Talmor_GetSkinAnimation(Kelto_ClientEntity_PhysicalObject* pxObject)
{
    Kelto_PhysicalObject_Skin* pxSkin = pxObject ? pxObject->GetSkin() : nullptr;
    Kelto_MoveAnimation_AnimationInstance* pxInstance =
        pxSkin ? dynamic_cast<Kelto_MoveAnimation_AnimationInstance*>(pxSkin->GetMoveAnimation()) : nullptr;
    // A skin that plays no animation of its own (every real one): the object's, which for an
    // actor is the one its handler animates.
    return pxInstance ? &pxInstance->GetAnimation() : pxObject ? pxObject->GetAnimation() : nullptr;
}
