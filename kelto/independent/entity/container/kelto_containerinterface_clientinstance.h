#ifndef KELTO_CONTAINERINTERFACE_CLIENTINSTANCE_H
#define KELTO_CONTAINERINTERFACE_CLIENTINSTANCE_H

// Through this object one tree of client instances meets the rest of the system: it is
// registered with the container system under a handle (so an identifier finds an instance from
// anywhere), keeps the collections whose events wait for the next container update and the
// tree's mesh instances, and reaches the owner's event contexts. Its owner is a client container
// entity or an animation attachment that shows a container (which has no entity). Main thread only.

#include <map>
#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_ClientContainerInstance;
class Kelto_ClientContainerInstanceVisitor;
class Kelto_ClientEntity_Container;
class Kelto_EventContextCollection;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;

// What the interface needs of the entity that owns it.
class Kelto_ContainerInterface_Owner
{
public:
    virtual ~Kelto_ContainerInterface_Owner() {}
    virtual u32 GetGUID() const = 0;
    // Fills the entity's event contexts (they are made on first need).
    virtual void CreateEventContexts() = 0;
};

class Kelto_ContainerInterface_ClientInstance
{
public:
    static constexpr u32 uNO_HANDLE = 0xFFFFFFFFu;

    Kelto_ContainerInterface_ClientInstance();
    virtual ~Kelto_ContainerInterface_ClientInstance();
    Kelto_ContainerInterface_ClientInstance(const Kelto_ContainerInterface_ClientInstance&) = delete;
    Kelto_ContainerInterface_ClientInstance& operator=(const Kelto_ContainerInterface_ClientInstance&) = delete;

    u32 GetHandle() const { return m_uHandle; }
    // The root of the tree, set by the owner once it has made it.
    void SetInstance(Kelto_ClientContainerInstance* pxInstance) { m_pxInstance = pxInstance; }
    Kelto_ClientContainerInstance* GetInstance() const { return m_pxInstance; }
    void SetEventContexts(Kelto_EventContextCollection* pxContexts) { m_pxEventContexts = pxContexts; }
    Kelto_EventContextCollection* GetEventContexts() const { return m_pxEventContexts; }
    void SetOwner(Kelto_ContainerInterface_Owner* pxOwner) { m_pxOwner = pxOwner; }
    Kelto_ContainerInterface_Owner* GetOwner() const { return m_pxOwner; }
    // 999 without an owner.
    u32 GetOwnerGUID() const;

    // Null before the root exists.
    Kelto_ClientContainerInstance* GetInstanceByUniqueID(u32 uUniqueID) const;

    // Every live part of the tree, whatever its kind; identifiers resolve through it.
    u32 GetNumPartInstances() const { return (u32)m_apxParts.size(); }
    Kelto_ClientContainerInstance* GetPartInstance(u32 uIndex) const { return m_apxParts[uIndex]; }
    void AddPartInstance(Kelto_ClientContainerInstance* pxPart);
    void RemovePartInstance(Kelto_ClientContainerInstance* pxPart);
    // The listed part with the unique ID, null when none.
    Kelto_ClientContainerInstance* FindPartInstance(u32 uID) const;

    // The collection, its ancestors (bRegisterParents) and, when its definition asks, its
    // registrable child collections (bRegisterChildren) wait for their events; false when the
    // collection has none, or another instance holds its unique ID.
    bool Register(Kelto_ClientContainerInstance* pxInstance, bool bRegisterParents, bool bRegisterChildren);
    bool Unregister(Kelto_ClientContainerInstance* pxInstance);
    bool IsRegistered(const Kelto_ClientContainerInstance* pxInstance) const;
    u32 GetNumRegistered() const { return (u32)m_xCollections.size(); }
    bool RegisterMesh(Kelto_ClientContainerInstance* pxInstance);
    bool UnregisterMesh(Kelto_ClientContainerInstance* pxInstance);
    u32 GetNumMeshes() const { return (u32)m_xMeshes.size(); }

    // Every registered collection runs its events once, in unique-ID order; the register empties.
    void ProcessPendingEvents(Kelto_EventContextCollection& rxContexts);
    // The owner makes its event contexts when they are still empty.
    void RequestEventContexts();
    void SetTexturePriority();
    // Every mesh is asked (no early exit); true when one hit.
    virtual bool LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult);
    // The parts' registered line tests, as the animation attachment asks them.
    bool LineTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult) { return LOSTest(xQuery, rxResult); }
    void VisitMeshes(Kelto_ClientContainerInstanceVisitor& rxVisitor);
    Kelto_ClientContainerInstance* FindMeshByPhysicsHandle(s32 iHandle);
    void SetMeshesExternallyControlled(bool bControlled);
    bool GetMeshesExternallyControlled() const { return m_bMeshesExternallyControlled; }
    // The label and the tree's debug display; nothing without a root.
    void DebugRender();

private:
    Kelto_ClientContainerInstance* m_pxInstance;
    Kelto_EventContextCollection* m_pxEventContexts;
    Kelto_ContainerInterface_Owner* m_pxOwner;
    u32 m_uHandle;
    std::map<u32, Kelto_ClientContainerInstance*> m_xCollections;
    std::map<u32, Kelto_ClientContainerInstance*> m_xMeshes;
    bool m_bMeshesExternallyControlled;
    std::vector<Kelto_ClientContainerInstance*> m_apxParts;
};

#endif
