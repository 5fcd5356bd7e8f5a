/*
 * Carries visitors and events from callers to the parts of a client container instance. SendEvent
 * and Visit first let the operation write its filter, then hand both to the instance. An operation
 * keeps its inputs and results in its own fields, so a caller builds one, sends it and then reads
 * the result or the counter it points to. The input-state test stands apart and touches no parts.
 */
#include "kelto/independent/animation/kelto_containerinstance_operation.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container_system.h"

namespace
{
// Mesh parts (classification 1) with a physics object that is moved from outside.
bool MovesExternally(const Kelto_ClientContainerInstance& rxPart)
{
    if (rxPart.GetClassification() != 1)
        return false;
    const s32 iType = rxPart.GetPhysicsObjectType();
    return iType == 2 || iType == 3;
}
} // namespace

bool Kelto_ContainerInstanceOperation::TestFilter(const Kelto_ContainerInstanceFilter& xInstance,
                                                  const Kelto_ContainerInstanceFilter& xQuery)
{
    return xInstance.Passes(xQuery);
}

// Copies the handle but keeps the counter's address, so a counter that is passed must outlive the
// visitor; null means no counting.
Kelto_ContainerInstanceVisitor_ExternalMovement::Kelto_ContainerInstanceVisitor_ExternalMovement(
    const Kelto_ContainerInterface_ClientInstance& rxInterface, s32* piCount, bool bRegister)
    : m_uHandle(rxInterface.GetHandle()), m_piCount(piCount), m_bRegister(bRegister)
{
}

void Kelto_ContainerInstanceVisitor_ExternalMovement::Visit(Kelto_ClientContainerInstance& rxPart)
{
    if (!MovesExternally(rxPart))
        return;
    // Handle and unique ID name the part, so unregistering needs the same handle that registering
    // used. A container with three such parts takes the counter from 0 to 3, and back to 0
    // afterwards.
    Kelto_ContainerInstanceIdentifier xIdentifier;
    xIdentifier.m_xHandle = m_uHandle;
    xIdentifier.m_uUniqueID = rxPart.GetUniqueID();
    xIdentifier.m_uContextHash = 0;
    if (m_bRegister)
    {
        Kelto_Container_System::RegisterForExternalMovement(xIdentifier);
        if (m_piCount)
            ++*m_piCount;
    }
    else
    {
        Kelto_Container_System::UnregisterForExternalMovement(xIdentifier);
        if (m_piCount)
            --*m_piCount;
    }
}

void Kelto_ContainerInstanceVisitor_FindAnimation::Visit(Kelto_ClientContainerInstance& rxPart)
{
    // A call that still comes after m_uStop was set must not replace the first hit. The result is
    // not cleared here, so a new search needs a fresh visitor.
    if (m_pxResult)
        return;
    if (Kelto_Animation* pxAnimation = rxPart.GetAnimation())
    {
        m_pxResult = pxAnimation;
        m_uStop = 1;
    }
}

void Kelto_ContainerInstanceEvent_PhysicsDisable::Visit(Kelto_ClientContainerInstance& rxPart)
{
    rxPart.SetPhysicsDisabled(m_bDisable);
}

void Kelto_ContainerInstanceEvent_LinearImpulse::Visit(Kelto_ClientContainerInstance& rxPart)
{
    rxPart.ApplyLinearImpulse(m_xImpulse, m_xPoint, m_fValue, m_uMessage, m_uIndex);
}

void Kelto_ContainerInstance_Operations::SendEvent(Kelto_ClientContainerInstance& rxInstance,
                                                   Kelto_ClientContainerInstanceVisitor& rxEvent)
{
    Kelto_ContainerInstanceFilter xFilter;
    rxEvent.GetFilter(xFilter);
    rxInstance.ApplyEvent(rxEvent, xFilter);
}

void Kelto_ContainerInstance_Operations::Visit(Kelto_ClientContainerInstance& rxInstance,
                                               Kelto_ClientContainerInstanceVisitor& rxVisitor)
{
    Kelto_ContainerInstanceFilter xFilter;
    rxVisitor.GetFilter(xFilter);
    rxInstance.Visit(rxVisitor, xFilter);
}

u32 Kelto_ContainerInstance_Operations::GetOffHash()
{
    // Hashed on the first call and kept for later ones.
    static const u32 s_uOff = Kelto_GetHashID("off");
    return s_uOff;
}

bool Kelto_ContainerInstance_Operations::IsOff(const Kelto_Container_InputState& xState)
{
    const u32 uOff = GetOffHash();
    for (u32 u = 0; u < xState.GetCount(); ++u)
    {
        const u32 uValue = xState.GetInput(u);
        // Inputs 0, off, 0 give true; one other value, such as 5, gives false at once.
        if (uValue != 0 && uValue != uOff)
            return false;
    }
    return true;
}

void Kelto_ContainerInstance_Operations::SetInstanceOfInterface(Kelto_ContainerInterface_ClientInstance& rxInterface,
                                                                Kelto_ClientContainerInstance* pxInstance)
{
    rxInterface.SetInstance(pxInstance);
}
