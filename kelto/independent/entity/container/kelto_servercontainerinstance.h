#ifndef KELTO_SERVERCONTAINERINSTANCE_H
#define KELTO_SERVERCONTAINERINSTANCE_H

// The base of the server container instances: one per part of a server container entity's tree,
// made through the registry's server instance creators and destroyed by the container system.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

// What the instances of one entity's tree share.
class Kelto_ServerContainerInstanceContext;

class Kelto_ServerContainerInstance : public Kelto_ContainerInstance
{
public:
    Kelto_ServerContainerInstance(const Kelto_Container* pxDefinition, Kelto_ServerContainerInstanceContext* pxContext)
        : Kelto_ContainerInstance(pxDefinition, 0), m_pxContext(pxContext)
    {
    }
    ~Kelto_ServerContainerInstance() override {}

    Kelto_ServerContainerInstanceContext* GetContext() const { return m_pxContext; }

private:
    Kelto_ServerContainerInstanceContext* m_pxContext;
};

#endif
