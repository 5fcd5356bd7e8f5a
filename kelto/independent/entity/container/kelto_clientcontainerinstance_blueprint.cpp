/*
 * Makes the client instance of a blueprint part and reads the blueprint's type and hash straight
 * from its definition, so the instance keeps no state of its own.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_blueprint.h"

#include "kelto/independent/entity/container/kelto_container.h"

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Blueprint::Create(const Kelto_Container* pxDefinition,
                                                                               Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                               Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Blueprint(pxDefinition, pxInterface, pxParent);
}

Kelto_ClientContainerInstance_Blueprint* Kelto_ClientContainerInstance_Blueprint::Cast(Kelto_ClientContainerInstance* pxInstance)
{
    // dynamic_cast gives null for a null argument as well as for an instance of another class, so
    // callers can pass either and test only the result.
    return dynamic_cast<Kelto_ClientContainerInstance_Blueprint*>(pxInstance);
}

void Kelto_ClientContainerInstance_Blueprint::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Blueprint");
}

u32 Kelto_ClientContainerInstance_Blueprint::GetBlueprintType() const
{
    // The definition is asked on each call, so nothing here can go stale.
    return GetDefinition() ? GetDefinition()->GetBlueprintType() : 0;
}

u32 Kelto_ClientContainerInstance_Blueprint::GetBlueprintHash() const
{
    return GetDefinition() ? GetDefinition()->GetBlueprintHash() : 0;
}
