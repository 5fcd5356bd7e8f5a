/*
 * Gives walking actions one place to find, create and destroy their movement child and to resolve
 * meta values. The child is looked up by its type number and then checked with a dynamic cast,
 * because the number does not fix the class.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_bta_movementchild.h"

#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_metavalue.h"

Vesk_Behaviour_Movement* Vesk_BTA_Movement::Find(const Vesk_Behaviour* pxNode)
{
    Vesk_Behaviour* pxChild = pxNode ? pxNode->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false) : nullptr;
    return dynamic_cast<Vesk_Behaviour_Movement*>(pxChild);
}

Vesk_Behaviour_Movement* Vesk_BTA_Movement::Create(Vesk_Behaviour* pxNode, bool* pbOtherClass)
{
    if (pbOtherClass)
        *pbOtherClass = false;
    Vesk_Behaviour* pxChild = pxNode ? pxNode->CreateChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, nullptr, true) : nullptr;
    if (!pxChild)
        return nullptr;
    Vesk_Behaviour_Movement* pxMovement = dynamic_cast<Vesk_Behaviour_Movement*>(pxChild);
    // A child of another class is destroyed here, so a null result leaves the caller nothing to
    // clean up; the flag tells this case from no child at all.
    if (!pxMovement)
    {
        pxNode->DestroyChildWithID(pxChild->GetID(), true);
        if (pbOtherClass)
            *pbOtherClass = true;
    }
    return pxMovement;
}

void Vesk_BTA_Movement::Destroy(Vesk_Behaviour* pxNode)
{
    if (pxNode)
        pxNode->DestroyChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true, false);
}

bool Vesk_BTA_Movement::ResolveVector(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxNode, Kelto_Vector_3& rxOut)
{
    return Kelto_Navigation::ResolveMetaVector(xValue, pxNode, rxOut);
}

bool Vesk_BTA_Movement::ResolveFloat(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxNode, f32& rfOut)
{
    return Kelto_Navigation::ResolveMetaFloat(xValue, pxNode, rfOut);
}

bool Vesk_BTA_Movement::ResolveObject(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxNode, Kelto_Any_Object& rxOut)
{
    Kelto_Any_Type xAny;
    // Two steps can fail: resolving the value for the node, and reading the result as an object.
    return xValue.GetValue(pxNode, xAny, Kelto_Any_Type()) && xAny.GetValue(rxOut);
}
