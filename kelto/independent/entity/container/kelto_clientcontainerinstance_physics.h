#ifndef KELTO_CLIENTCONTAINERINSTANCE_PHYSICS_H
#define KELTO_CLIENTCONTAINERINSTANCE_PHYSICS_H

// The client instance of a physics part: it only marks that its collection has one (the
// collection records its index); the physics itself belongs to the collection's meshes.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_ClientContainerInstance_Physics : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
};

#endif
