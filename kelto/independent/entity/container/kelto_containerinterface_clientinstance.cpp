/*
 * Tracks the parts of one client-side container tree and keeps two registers keyed by unique ID:
 * collections waiting for their events to be evaluated, and meshes used for line tests, visits and
 * physics lookups. Register fills the first, and ProcessPendingEvents empties it and evaluates
 * what it held. The list of parts decides what is still alive: removing a part also clears it from
 * both registers, and pending collections are checked against the list. The pointers are borrowed;
 * no part is deleted here.
 */
#include "kelto/independent/entity/container/kelto_containerinterface_clientinstance.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <algorithm>
#include <cstdio>

#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"

namespace
{
// The debug font's cell, in screen pixels.
const f32 fDEBUG_CHAR_WIDTH = 8.0f;
const f32 fDEBUG_LINE_HEIGHT = 14.0f;
} // namespace

Kelto_ContainerInterface_ClientInstance::Kelto_ContainerInterface_ClientInstance()
    : m_pxInstance(nullptr), m_pxEventContexts(nullptr), m_pxOwner(nullptr), m_uHandle(uNO_HANDLE),
      m_bMeshesExternallyControlled(false)
{
    // Done in the body, once all members have their starting values, because the system receives a
    // pointer to this object.
    m_uHandle = Kelto_Container_System::RegisterInterface(this);
}

// Leaves the system first, so the handle is given up before anything is torn down. The parts are
// walked while they detach, so DetachInterface must not call RemovePartInstance, which would
// change the list under the loop.
Kelto_ContainerInterface_ClientInstance::~Kelto_ContainerInterface_ClientInstance()
{
    Kelto_Container_System::UnregisterInterface(m_uHandle);
    m_xMeshes.clear();
    m_xCollections.clear();
    // Parts that outlive their interface must not reach back into it.
    for (Kelto_ClientContainerInstance* pxPart : m_apxParts)
        pxPart->DetachInterface();
}

u32 Kelto_ContainerInterface_ClientInstance::GetOwnerGUID() const
{
    return m_pxOwner ? m_pxOwner->GetGUID() : Kelto_ClientContainerInstance::uNO_GUID;
}

Kelto_ClientContainerInstance* Kelto_ContainerInterface_ClientInstance::GetInstanceByUniqueID(u32 uUniqueID) const
{
    return m_pxInstance ? m_pxInstance->FindInstance(uUniqueID) : nullptr;
}

void Kelto_ContainerInterface_ClientInstance::AddPartInstance(Kelto_ClientContainerInstance* pxPart)
{
    // Null and repeated parts are ignored, so a part stands in the list at most once.
    if (pxPart && std::find(m_apxParts.begin(), m_apxParts.end(), pxPart) == m_apxParts.end())
        m_apxParts.push_back(pxPart);
}

// The registers are searched by pointer and not by ID, so a part is found under whatever key it
// was stored with. Removing a part that was not added does nothing.
void Kelto_ContainerInterface_ClientInstance::RemovePartInstance(Kelto_ClientContainerInstance* pxPart)
{
    m_apxParts.erase(std::remove(m_apxParts.begin(), m_apxParts.end(), pxPart), m_apxParts.end());
    // A destroyed part must not stay behind in a register.
    for (auto* pxRegister : {&m_xCollections, &m_xMeshes})
        for (auto xIt = pxRegister->begin(); xIt != pxRegister->end();)
            xIt = xIt->second == pxPart ? pxRegister->erase(xIt) : std::next(xIt);
}

// Searches the flat list of added parts, so unlike GetInstanceByUniqueID it works without
// m_pxInstance.
Kelto_ClientContainerInstance* Kelto_ContainerInterface_ClientInstance::FindPartInstance(u32 uID) const
{
    for (Kelto_ClientContainerInstance* pxPart : m_apxParts)
        if (pxPart->GetUniqueID() == uID)
            return pxPart;
    return nullptr;
}

// The result speaks for pxInstance alone; those of parents and children are dropped. It is true
// when this instance is waiting afterwards, including when it already was. Parents are registered
// without their children and children without their parents, so the recursion cannot turn back on
// itself.
bool Kelto_ContainerInterface_ClientInstance::Register(Kelto_ClientContainerInstance* pxInstance, bool bRegisterParents,
                                                       bool bRegisterChildren)
{
    if (!pxInstance)
        return false;
    const u32 uID = pxInstance->GetUniqueID();
    // Ancestors first, so the whole chain waits before the instance.
    if (bRegisterParents && pxInstance->GetParent())
        Register(pxInstance->GetParent(), true, false);
    const Kelto_ClientContainerInstance_Collection* pxCollection = Kelto_ClientContainerInstance_Collection::Cast(pxInstance);
    if (bRegisterChildren && pxCollection &&
        (pxCollection->GetCollection().GetCollectionFlags() & Kelto_Container_Collection::FLAG_STATE_CHANGE_MARKS_WATCHERS))
    {
        // Goes one level down only, since the calls for children do not ask for their own
        // children.
        for (u32 u = 0; u < pxInstance->GetNumChildren(); ++u)
        {
            Kelto_ClientContainerInstance* pxChild = pxInstance->GetChild(u);
            if (!pxChild || !pxChild->IsRegistrableChild())
                continue;
            // An attachment stands for the instance it holds.
            if (pxChild->GetClassification() == KeltoContainerClass_Attachment)
                pxChild = pxChild->GetLeafInstance();
            if (Kelto_ClientContainerInstance_Collection::Cast(pxChild))
                Register(pxChild, false, false);
        }
    }
    // Comes after the parents and children, so a collection without events still gets them
    // registered although it does not wait itself.
    if (!pxCollection || pxCollection->GetNumEvents() == 0)
        return false;
    // Comes before the lookup, so registering again also marks the entity as changed.
    Kelto_Container_System::MarkClientEntityChanged(pxInstance->GetOwnerGUID());
    auto xIt = m_xCollections.find(uID);
    // If another instance already holds this ID, it stays and the newcomer is refused.
    if (xIt != m_xCollections.end())
        return xIt->second == pxInstance;
    return m_xCollections.emplace(uID, pxInstance).second;
}

bool Kelto_ContainerInterface_ClientInstance::Unregister(Kelto_ClientContainerInstance* pxInstance)
{
    if (!pxInstance)
        return false;
    auto xIt = m_xCollections.find(pxInstance->GetUniqueID());
    // The pointer must match too, so an instance cannot remove another one that shares its ID.
    if (xIt == m_xCollections.end() || xIt->second != pxInstance)
        return false;
    m_xCollections.erase(xIt);
    return true;
}

// Covers waiting collections, not meshes, and turns false once ProcessPendingEvents has taken the
// instance out.
bool Kelto_ContainerInterface_ClientInstance::IsRegistered(const Kelto_ClientContainerInstance* pxInstance) const
{
    for (const auto& x : m_xCollections)
        if (x.second == pxInstance)
            return true;
    return false;
}

bool Kelto_ContainerInterface_ClientInstance::RegisterMesh(Kelto_ClientContainerInstance* pxInstance)
{
    if (!pxInstance)
        return false;
    if (pxInstance->GetClassification() == KeltoContainerClass_Collection)
    {
        KELTO_ASSERT(false, "Can't register container collections as mesh instances!");
        return false;
    }
    const u32 uID = pxInstance->GetUniqueID();
    auto xIt = m_xMeshes.find(uID);
    if (xIt != m_xMeshes.end())
        return xIt->second == pxInstance;
    // SetMeshesExternallyControlled reaches just the meshes registered at that moment, so one that
    // arrives later takes on the hold here.
    if (m_bMeshesExternallyControlled && pxInstance->GetClassification() == KeltoContainerClass_Mesh)
        pxInstance->SetHeldPhysics(true);
    return m_xMeshes.emplace(uID, pxInstance).second;
}

bool Kelto_ContainerInterface_ClientInstance::UnregisterMesh(Kelto_ClientContainerInstance* pxInstance)
{
    if (!pxInstance)
        return false;
    auto xIt = m_xMeshes.find(pxInstance->GetUniqueID());
    if (xIt == m_xMeshes.end() || xIt->second != pxInstance)
        return false;
    m_xMeshes.erase(xIt);
    return true;
}

void Kelto_ContainerInterface_ClientInstance::ProcessPendingEvents(Kelto_EventContextCollection& rxContexts)
{
    // Taken out first: an event may change states, which registers collections for the next update.
    std::map<u32, Kelto_ClientContainerInstance*> xPending;
    xPending.swap(m_xCollections);
    // The map is walked in ascending order of unique ID, whatever order the collections were
    // registered in.
    for (auto xIt = xPending.begin(); xIt != xPending.end(); ++xIt)
    {
        // An event of an earlier collection may have destroyed a later one.
        if (std::find(m_apxParts.begin(), m_apxParts.end(), xIt->second) == m_apxParts.end())
            continue;
        // Reached only for parts in m_apxParts, so a collection registered without AddPartInstance
        // loses its pending events here.
        if (Kelto_ClientContainerInstance_Collection* pxCollection = Kelto_ClientContainerInstance_Collection::Cast(xIt->second))
            pxCollection->EvaluateEvents(rxContexts);
    }
}

void Kelto_ContainerInterface_ClientInstance::RequestEventContexts()
{
    // Contexts are requested only while the collection is empty, so repeated calls do nothing once
    // it has been filled.
    if (m_pxEventContexts && m_pxEventContexts->IsEmpty() && m_pxOwner)
        m_pxOwner->CreateEventContexts();
}

void Kelto_ContainerInterface_ClientInstance::SetTexturePriority()
{
    for (auto& x : m_xMeshes)
        x.second->SetTexturePriority();
}

// Does not stop at the first hit. All meshes write to the same result, so which hit remains is up
// to each part's LOSTest.
bool Kelto_ContainerInterface_ClientInstance::LOSTest(const Kelto_LOS_InputData& xQuery, Kelto_LOS_Result& rxResult)
{
    bool bHit = false;
    for (auto& x : m_xMeshes)
        if (x.second->LOSTest(xQuery, rxResult))
            bHit = true;
    return bHit;
}

// The visitor must not unregister the mesh it is visiting, as that would invalidate the iterator
// of this loop.
void Kelto_ContainerInterface_ClientInstance::VisitMeshes(Kelto_ClientContainerInstanceVisitor& rxVisitor)
{
    for (auto& x : m_xMeshes)
        rxVisitor.Visit(*x.second);
}

Kelto_ClientContainerInstance* Kelto_ContainerInterface_ClientInstance::FindMeshByPhysicsHandle(s32 iHandle)
{
    // -1 counts as no handle and is turned away before any part is asked.
    if (iHandle == -1)
        return nullptr;
    for (auto& x : m_xMeshes)
        if (Kelto_ClientContainerInstance* pxFound = x.second->FindByPhysicsHandle(iHandle))
            return pxFound;
    return nullptr;
}

void Kelto_ContainerInterface_ClientInstance::SetMeshesExternallyControlled(bool bControlled)
{
    if (bControlled == m_bMeshesExternallyControlled)
        return;
    class HeldVisitor : public Kelto_ClientContainerInstanceVisitor
    {
    public:
        explicit HeldVisitor(bool bHeld) : m_bHeld(bHeld) {}
        void Visit(Kelto_ClientContainerInstance& rxPart) override
        {
            // The test is needed because RegisterMesh refuses only collections, so the register
            // can hold other kinds of part.
            if (rxPart.GetClassification() == KeltoContainerClass_Mesh)
                rxPart.SetHeldPhysics(m_bHeld);
        }

    private:
        bool m_bHeld;
    } xVisitor(bControlled);
    VisitMeshes(xVisitor);
    m_bMeshesExternallyControlled = bControlled;
}

void Kelto_ContainerInterface_ClientInstance::DebugRender()
{
    if (!m_pxInstance)
        return;
    char acLabel[64];
    // The longest label is 11 characters of number, 18 of text and the terminator, 30 of the 64.
    std::snprintf(acLabel, sizeof(acLabel), "%d: Client-Interface", (int)m_uHandle);
    Kelto_ContainerDebugText::PrintWorld(m_pxInstance->GetPosition(), 0xFFFFFFFFu, acLabel);
    Kelto_Primitive_Render::SetDrawParameters(0.0f, Kelto_GetHashID("Containers"), false);
    Kelto_ContainerDebugText::Print(fDEBUG_CHAR_WIDTH, fDEBUG_LINE_HEIGHT, 0xFFFFFFFFu, acLabel);
    // This is (24, 28): one line below the label at (8, 14) and two cells further in.
    Kelto_Vector_2 xPosition(fDEBUG_CHAR_WIDTH * 3.0f, fDEBUG_LINE_HEIGHT * 2.0f);
    m_pxInstance->DebugDisplay(0xFFFFFFFFu, xPosition);
    // Undoes the draw parameters set above, so a return added between the two would leave them in
    // place for later drawing.
    Kelto_Primitive_Render::ResetContext();
}
