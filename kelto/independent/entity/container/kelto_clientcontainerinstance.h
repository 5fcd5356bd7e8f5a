#ifndef KELTO_CLIENTCONTAINERINSTANCE_H
#define KELTO_CLIENTCONTAINERINSTANCE_H

// The instance bases that the container system makes, counts and destroys: the base shared by
// client and server instances (definition, flag word, unique ID) and the client instance, which
// belongs to the client interface of its tree. The kinds derive from these.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_Animation;
class Kelto_Container;
class Kelto_ContainerInterface_ClientInstance;
class Kelto_ClientContainerInstanceVisitor;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Kelto_Matrix_3x3;
class Kelto_Vector_3;

// What a filtered walk over an instance tree descends into: the events mask (nonzero where a
// collection with event caches is switched on below) and the kinds mask (1 << classification of
// every switched-on instance below), each with its valid bit.
struct Kelto_ContainerTraversalMask
{
    u32 m_uEvents = 0;
    u32 m_uKinds = 0;
    bool m_bEventsValid = false;
    bool m_bKindsValid = false;

    // Rejected only by a valid mask of the filter that shares no bit with the same valid mask here.
    bool Passes(const Kelto_ContainerTraversalMask& xFilter) const
    {
        if (m_bEventsValid && xFilter.m_bEventsValid && (m_uEvents & xFilter.m_uEvents) == 0)
            return false;
        if (m_bKindsValid && xFilter.m_bKindsValid && (m_uKinds & xFilter.m_uKinds) == 0)
            return false;
        return true;
    }
    void Add(const Kelto_ContainerTraversalMask& xOther)
    {
        m_uEvents |= xOther.m_uEvents;
        m_uKinds |= xOther.m_uKinds;
        m_bEventsValid = m_bEventsValid || xOther.m_bEventsValid;
        m_bKindsValid = m_bKindsValid || xOther.m_bKindsValid;
    }
    // The kinds bit of a classification; game kinds from 0x8000 have none.
    static u32 KindBit(u32 uClassification) { return uClassification < 32 ? 1u << uClassification : 0u; }
};

class Kelto_ContainerInstance
{
public:
    Kelto_ContainerInstance(const Kelto_Container* pxDefinition, u32 uFlags);
    virtual ~Kelto_ContainerInstance();
    Kelto_ContainerInstance(const Kelto_ContainerInstance&) = delete;
    Kelto_ContainerInstance& operator=(const Kelto_ContainerInstance&) = delete;

    const Kelto_Container* GetDefinition() const { return m_pxDefinition; }
    // 0 and 0 without a definition.
    u32 GetClassification() const;
    u32 GetContainerHash() const;
    Kelto_Container_UniqueID GetUniqueID() const { return m_uUniqueID; }
    void SetUniqueID(Kelto_Container_UniqueID uID) { m_uUniqueID = uID; }
    u32 GetFlags() const { return m_uFlags; }
    bool GetFlag(u32 uFlag) const { return (m_uFlags & uFlag) != 0; }
    void SetFlag(u32 uFlag) { m_uFlags |= uFlag; }
    void ClearFlag(u32 uFlag) { m_uFlags &= ~uFlag; }
    const Kelto_ContainerTraversalMask& GetTraversalMask() const { return m_xTraversalMask; }
    void SetTraversalMask(const Kelto_ContainerTraversalMask& xMask) { m_xTraversalMask = xMask; }

private:
    const Kelto_Container* m_pxDefinition;
    u32 m_uFlags;
    Kelto_Container_UniqueID m_uUniqueID;
    Kelto_ContainerTraversalMask m_xTraversalMask;
};

// What a client instance's parts fill in while it is initialised: five counters (the first says
// it takes part in the secondary render pass, the fourth in line tests), the parent and the
// owner's GUID (999 for none).
struct Kelto_ClientContainerInstance_CreationRecord
{
    u32 m_auCounters[5] = {0, 0, 0, 0, 0};
    class Kelto_ClientContainerInstance* m_pxParent = nullptr;
    u32 m_uOwnerGuid = 999;
};

// The operations below are those of the base instance: it has no parts below it and nothing to
// draw, move or collide. The part kinds override what they do.
class Kelto_ClientContainerInstance : public Kelto_ContainerInstance
{
public:
    Kelto_ClientContainerInstance(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                  Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance() override;

    Kelto_ContainerInterface_ClientInstance* GetInterface() const { return m_pxInterface; }
    Kelto_ClientContainerInstance* GetParent() const { return m_pxParent; }

    // The instances directly below this one.
    virtual u32 GetNumChildren() const { return 0; }
    virtual Kelto_ClientContainerInstance* GetChild(u32) const { return nullptr; }
    // The event or visitor visits this instance, then every child whose filter passes, until it
    // sets its stop flag.
    void ApplyEvent(Kelto_ClientContainerInstanceVisitor& rxEvent, const Kelto_ContainerTraversalMask& xFilter);
    void Visit(Kelto_ClientContainerInstanceVisitor& rxVisitor, const Kelto_ContainerTraversalMask& xFilter);
    // The instance's own filter.
    const Kelto_ContainerTraversalMask& GetInstanceFilter() const { return GetTraversalMask(); }

    // Mesh parts answer with their animation and their physics object's type; -1 for none.
    virtual Kelto_Animation* GetAnimation() { return nullptr; }
    virtual s32 GetPhysicsObjectType() const { return -1; }
    virtual void SetInputState(const Kelto_Container_InputState& xState) { m_xInputState = xState; }
    const Kelto_Container_InputState& GetInputState() const { return m_xInputState; }
    virtual void Activate() {}
    virtual void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ClientContainerInstance_CreationRecord& rxRecord);
    virtual void SetWorldTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) {}
    virtual void MoveAndUpdate(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool) {}
    virtual void Render(u32, const Kelto_ContainerTraversalMask&) {}
    virtual void RenderSecondary(u32, bool, u32) {}
    // Radius first, then centre; false without a shape.
    virtual bool GetBoundingSphere(f32&, Kelto_Vector_3&) { return false; }
    virtual bool GetCoarseBoundingSphere(f32&, Kelto_Vector_3&) { return false; }
    virtual void SetInstanceFlags(bool, bool) {}
    // What the physics-disable and linear-impulse events do to a part.
    virtual void SetPhysicsDisabled(bool) {}
    virtual void ApplyLinearImpulse(const Kelto_Vector_3&, const Kelto_Vector_3&, f32, u32, u32) {}
    // Called every frame while the instance is registered for external movement.
    virtual void OnExternalMovement() {}
    // Called every frame while the instance is registered for ticks.
    virtual void OnTick() {}
    // Called once when a timer the instance added runs out, with the context hash it gave.
    virtual void OnTimerExpired(u32) {}

    // On while an instance changes state through an input state (it is built, switched or released
    // then): parts skip what only a fresh placement needs.
    static void SetStateTransition(bool bOn);
    static bool IsStateTransition();

    // Its interface is going first.
    void DetachInterface() { m_pxInterface = nullptr; }

private:
    Kelto_ContainerInterface_ClientInstance* m_pxInterface;
    Kelto_ClientContainerInstance* m_pxParent;
    Kelto_Container_InputState m_xInputState;
};

// Through this object the parts of one client instance tree report back to their owner: it lists
// the tree's part instances, knows the tree's root and runs the parts' registered line tests. It
// registers with the container system for a handle while it lives.
class Kelto_ContainerInterface_ClientInstance
{
public:
    Kelto_ContainerInterface_ClientInstance();
    virtual ~Kelto_ContainerInterface_ClientInstance();
    Kelto_ContainerInterface_ClientInstance(const Kelto_ContainerInterface_ClientInstance&) = delete;
    Kelto_ContainerInterface_ClientInstance& operator=(const Kelto_ContainerInterface_ClientInstance&) = delete;

    u32 GetHandle() const { return m_uHandle; }
    void SetInstance(Kelto_ClientContainerInstance* pxInstance) { m_pxInstance = pxInstance; }
    Kelto_ClientContainerInstance* GetInstance() const { return m_pxInstance; }

    u32 GetNumPartInstances() const { return (u32)m_apxParts.size(); }
    Kelto_ClientContainerInstance* GetPartInstance(u32 uIndex) const { return m_apxParts[uIndex]; }
    void AddPartInstance(Kelto_ClientContainerInstance* pxPart);
    void RemovePartInstance(Kelto_ClientContainerInstance* pxPart);
    // The listed part with the unique ID, null when none.
    Kelto_ClientContainerInstance* FindPartInstance(Kelto_Container_UniqueID uID) const;

    // The parts' registered line tests; none are registered until the mesh parts exist.
    virtual bool LineTest(const Kelto_LOS_InputData&, Kelto_LOS_Result&) { return false; }

private:
    u32 m_uHandle;
    Kelto_ClientContainerInstance* m_pxInstance;
    std::vector<Kelto_ClientContainerInstance*> m_apxParts;
};

#endif
