#ifndef KELTO_CLIENTCONTAINERINSTANCE_H
#define KELTO_CLIENTCONTAINERINSTANCE_H

// The instance bases that the container system makes, counts and destroys: the base shared by
// client and server instances (definition, flag word, unique ID) and the client instance, which
// belongs to the client interface of its tree. The kinds derive from these.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_Container;
class Kelto_ContainerInterface_ClientInstance;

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

class Kelto_ClientContainerInstance : public Kelto_ContainerInstance
{
public:
    Kelto_ClientContainerInstance(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                  Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance() override;

    Kelto_ContainerInterface_ClientInstance* GetInterface() const { return m_pxInterface; }
    Kelto_ClientContainerInstance* GetParent() const { return m_pxParent; }

private:
    Kelto_ContainerInterface_ClientInstance* m_pxInterface;
    Kelto_ClientContainerInstance* m_pxParent;
};

#endif
