#ifndef KELTO_CLIENTCONTAINERINSTANCE_H
#define KELTO_CLIENTCONTAINERINSTANCE_H

// The instance bases that the container system makes, counts and destroys: the base shared by
// client and server instances (definition, flag word, unique ID) and the client instance, which
// belongs to the client interface of its tree. The kinds derive from these.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_Container;
class Kelto_ContainerInterface_ClientInstance;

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

private:
    const Kelto_Container* m_pxDefinition;
    u32 m_uFlags;
    Kelto_Container_UniqueID m_uUniqueID;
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
