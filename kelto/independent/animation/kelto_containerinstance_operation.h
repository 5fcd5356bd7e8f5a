#ifndef KELTO_CONTAINERINSTANCE_OPERATION_H
#define KELTO_CONTAINERINSTANCE_OPERATION_H

// How code outside a client container instance tree works on its parts: an event, which every
// part that passes the event's filter applies to itself, or a visitor that walks the parts. Both
// name the parts they are meant for with an instance filter. Also the input-state tests that
// decide whether a container is switched off. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_Animation;
class Kelto_ClientContainerInstance;
class Kelto_ContainerInterface_ClientInstance;

// Mask A (the events mask), mask B (the kinds mask) and which of them count; a cleared filter
// accepts every part.
using Kelto_ContainerInstanceFilter = Kelto_ContainerTraversalMask;

class Kelto_ContainerInstanceOperation
{
public:
    virtual ~Kelto_ContainerInstanceOperation() {}
    // The parts the operation is meant for; by default every part.
    virtual void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const { rxFilter = Kelto_ContainerInstanceFilter(); }

    // False when both filters enable a mask and those masks share no bit.
    static bool TestFilter(const Kelto_ContainerInstanceFilter& xInstance, const Kelto_ContainerInstanceFilter& xQuery);

    // Set to end a walk early.
    u32 m_uStop = 0;
};

class Kelto_ClientContainerInstanceVisitor : public Kelto_ContainerInstanceOperation
{
public:
    virtual void Visit(Kelto_ClientContainerInstance& rxPart) = 0;
};

// Registers or unregisters with the container system every mesh part whose physics object moves
// under outside control (types 2 and 3), counting up or down whatever the registry answers.
class Kelto_ContainerInstanceVisitor_ExternalMovement : public Kelto_ClientContainerInstanceVisitor
{
public:
    Kelto_ContainerInstanceVisitor_ExternalMovement(const Kelto_ContainerInterface_ClientInstance& rxInterface,
                                                   s32* piCount, bool bRegister);
    void Visit(Kelto_ClientContainerInstance& rxPart) override;

private:
    u32 m_uHandle;
    s32* m_piCount;
    bool m_bRegister;
};

// The animation of the first part that has one.
class Kelto_ContainerInstanceVisitor_FindAnimation : public Kelto_ClientContainerInstanceVisitor
{
public:
    void Visit(Kelto_ClientContainerInstance& rxPart) override;

    Kelto_Animation* m_pxResult = nullptr;
};

// Mesh parts turn their physics objects off or on again.
class Kelto_ContainerInstanceEvent_PhysicsDisable : public Kelto_ClientContainerInstanceVisitor
{
public:
    explicit Kelto_ContainerInstanceEvent_PhysicsDisable(bool bDisable) : m_bDisable(bDisable) {}
    void Visit(Kelto_ClientContainerInstance& rxPart) override;

    bool m_bDisable;
};

// A push on the parts' physics objects, as an impulse message carried it.
class Kelto_ContainerInstanceEvent_LinearImpulse : public Kelto_ClientContainerInstanceVisitor
{
public:
    Kelto_ContainerInstanceEvent_LinearImpulse(const Kelto_Vector_3& xImpulse, const Kelto_Vector_3& xPoint, f32 fValue,
                                              u32 uMessage, u32 uIndex)
        : m_xImpulse(xImpulse), m_xPoint(xPoint), m_fValue(fValue), m_uMessage(uMessage), m_uIndex(uIndex)
    {
    }
    void Visit(Kelto_ClientContainerInstance& rxPart) override;

    Kelto_Vector_3 m_xImpulse;
    Kelto_Vector_3 m_xPoint;
    f32 m_fValue;
    u32 m_uMessage;
    u32 m_uIndex;
};

namespace Kelto_ContainerInstance_Operations
{
// The event fills its filter, then the instance applies it to itself and its passing parts.
void SendEvent(Kelto_ClientContainerInstance& rxInstance, Kelto_ClientContainerInstanceVisitor& rxEvent);
void Visit(Kelto_ClientContainerInstance& rxInstance, Kelto_ClientContainerInstanceVisitor& rxVisitor);
// The hash ID of "off" (109935).
u32 GetOffHash();
// Every value below the count is 0 or "off"; true for a count of 0.
bool IsOff(const Kelto_Container_InputState& xState);
// Null is allowed.
void SetInstanceOfInterface(Kelto_ContainerInterface_ClientInstance& rxInterface, Kelto_ClientContainerInstance* pxInstance);
} // namespace Kelto_ContainerInstance_Operations

#endif
