/*
 * Makes the tree node for a physics part and prints its debug line; whatever else the node does
 * comes from the base instance class, whose constructors it takes over unchanged.
 */
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_physics.h"

Kelto_ClientContainerInstance* Kelto_ClientContainerInstance_Physics::Create(const Kelto_Container* pxDefinition,
                                                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                             Kelto_ClientContainerInstance* pxParent)
{
    return new Kelto_ClientContainerInstance_Physics(pxDefinition, pxInterface, pxParent);
}

void Kelto_ClientContainerInstance_Physics::DebugDisplay(u32, Kelto_Vector_2& rxPosition)
{
    DebugDisplayLine(rxPosition, "Physics");
}
