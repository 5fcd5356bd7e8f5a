#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

#include <algorithm>

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"

namespace
{
bool s_bStateTransition = false;
}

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
    if (m_pxInterface)
        m_pxInterface->AddPartInstance(this);
}

Kelto_ClientContainerInstance::~Kelto_ClientContainerInstance()
{
    if (m_pxInterface)
        m_pxInterface->RemovePartInstance(this);
}

void Kelto_ClientContainerInstance::ApplyEvent(Kelto_ClientContainerInstanceVisitor& rxEvent,
                                               const Kelto_ContainerTraversalMask& xFilter)
{
    Visit(rxEvent, xFilter);
}

void Kelto_ClientContainerInstance::Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor,
                                          const Kelto_ContainerTraversalMask& xFilter)
{
    rxVisitor.Visit(*this);
    for (u32 u = 0; u < GetNumChildren() && !rxVisitor.m_uStop; ++u)
    {
        Kelto_ClientContainerInstance* pxChild = GetChild(u);
        if (pxChild && Kelto_ContainerInstanceOperation::TestFilter(pxChild->GetInstanceFilter(), xFilter))
            pxChild->Visit(rxVisitor, xFilter);
    }
}

void Kelto_ClientContainerInstance::Initialise(Kelto_ClientContainerInstance* pxParent,
                                               Kelto_ClientContainerInstance_CreationRecord& rxRecord)
{
    rxRecord.m_pxParent = pxParent;
}

void Kelto_ClientContainerInstance::SetStateTransition(bool bOn)
{
    s_bStateTransition = bOn;
}

bool Kelto_ClientContainerInstance::IsStateTransition()
{
    return s_bStateTransition;
}

Kelto_ContainerInterface_ClientInstance::Kelto_ContainerInterface_ClientInstance() : m_uHandle(0), m_pxInstance(nullptr)
{
    m_uHandle = Kelto_Container_System::RegisterInterface(this);
}

Kelto_ContainerInterface_ClientInstance::~Kelto_ContainerInterface_ClientInstance()
{
    Kelto_Container_System::UnregisterInterface(m_uHandle);
    // Parts that outlive their interface must not reach back into it.
    for (Kelto_ClientContainerInstance* pxPart : m_apxParts)
        pxPart->DetachInterface();
}

void Kelto_ContainerInterface_ClientInstance::AddPartInstance(Kelto_ClientContainerInstance* pxPart)
{
    if (pxPart && std::find(m_apxParts.begin(), m_apxParts.end(), pxPart) == m_apxParts.end())
        m_apxParts.push_back(pxPart);
}

void Kelto_ContainerInterface_ClientInstance::RemovePartInstance(Kelto_ClientContainerInstance* pxPart)
{
    m_apxParts.erase(std::remove(m_apxParts.begin(), m_apxParts.end(), pxPart), m_apxParts.end());
}

Kelto_ClientContainerInstance* Kelto_ContainerInterface_ClientInstance::FindPartInstance(Kelto_Container_UniqueID uID) const
{
    for (Kelto_ClientContainerInstance* pxPart : m_apxParts)
        if (pxPart->GetUniqueID() == uID)
            return pxPart;
    return nullptr;
}
