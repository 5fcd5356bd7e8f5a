#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

#include "kelto/independent/entity/container/kelto_container.h"

Kelto_ContainerInstance::Kelto_ContainerInstance(const Kelto_Container* pxDefinition, u32 uFlags)
    : m_pxDefinition(pxDefinition), m_uFlags(uFlags), m_uUniqueID(uKELTO_CONTAINER_UNIQUE_ID_INVALID)
{
}

Kelto_ContainerInstance::~Kelto_ContainerInstance() {}

u32 Kelto_ContainerInstance::GetClassification() const
{
    return m_pxDefinition ? m_pxDefinition->GetClassification() : 0;
}

u32 Kelto_ContainerInstance::GetContainerHash() const
{
    return m_pxDefinition ? m_pxDefinition->GetHash() : 0;
}

Kelto_ClientContainerInstance::Kelto_ClientContainerInstance(const Kelto_Container* pxDefinition,
                                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                             Kelto_ClientContainerInstance* pxParent)
    : Kelto_ContainerInstance(pxDefinition, 0), m_pxInterface(pxInterface), m_pxParent(pxParent)
{
}

Kelto_ClientContainerInstance::~Kelto_ClientContainerInstance() {}
