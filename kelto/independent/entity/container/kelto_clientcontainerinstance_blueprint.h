#ifndef KELTO_CLIENTCONTAINERINSTANCE_BLUEPRINT_H
#define KELTO_CLIENTCONTAINERINSTANCE_BLUEPRINT_H

// The client instance of a blueprint part: through it a collection finds the container's
// blueprint of a given type.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_ClientContainerInstance_Blueprint : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);
    // The same object when it is a blueprint part, else null.
    static Kelto_ClientContainerInstance_Blueprint* Cast(Kelto_ClientContainerInstance* pxInstance);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    // Both 0 without a definition.
    u32 GetBlueprintType() const;
    u32 GetBlueprintHash() const;
};

#endif
