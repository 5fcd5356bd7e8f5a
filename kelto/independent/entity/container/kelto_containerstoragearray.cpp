/*
 * Holds a fixed table of timestamped values by unique ID and replays them onto a tree of client
 * instances. Store keeps the newest value for an ID, and Apply later looks each ID up below the
 * root and hands its value to an ApplyValue overload chosen by the value's type. Resize must come
 * first, because a table without entries refuses every value.
 */
#include "kelto/independent/entity/container/kelto_containerstoragearray.h"

#include <new>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"

namespace
{
void ApplyValue(Kelto_ClientContainerInstance& rxInstance, const f32& fValue)
{
    rxInstance.SetFloatParam(fValue);
}

// Only a collection keeps a physics state; it takes the first one it is given.
void ApplyValue(Kelto_ClientContainerInstance& rxInstance, const Kelto_Container_SharedMeshCachedData& xValue)
{
    Kelto_ClientContainerInstance_Collection* pxCollection = Kelto_ClientContainerInstance_Collection::Cast(&rxInstance);
    if (!pxCollection)
        return;
    Kelto_ClientContainer_PhysicsState xState;
    xState.m_xOrientation = xValue.m_xOrientation;
    xState.m_xBodyPosition = xValue.m_xBodyPosition;
    xState.m_xPosition = xValue.m_xPosition;
    pxCollection->SetPhysicsState(xState);
}
} // namespace

template <class T> void Kelto_ContainerStorageArray<T>::Release()
{
    m_uCount = 0;
    delete[] m_pxEntries;
    m_pxEntries = nullptr;
}

template <class T> void Kelto_ContainerStorageArray<T>::Resize(u32 uCount)
{
    Release();
    if (uCount == 0)
        return;
    // The product is taken in 64 bits so that it cannot wrap: at 12 bytes an entry, 357,913,942
    // entries need 4,294,967,304 bytes and are refused, leaving the table empty.
    if ((u64)uCount * sizeof(Entry) > 0xFFFFFFFFull)
        return;
    m_pxEntries = new (std::nothrow) Entry[uCount];
    if (m_pxEntries)
        m_uCount = uCount;
}

template <class T> bool Kelto_ContainerStorageArray<T>::Store(u32 uUniqueID, const T& xValue, f32 fTime)
{
    if (uUniqueID == uKELTO_CONTAINER_UNIQUE_ID_INVALID)
        return false;
    // The scan ends at the first entry that is free or has this ID. With IDs 5 and 9 stored, 9
    // stops at index 1, while 7 passes both and takes index 2.
    for (u32 u = 0; u < m_uCount; ++u)
    {
        Entry& rxEntry = m_pxEntries[u];
        if (rxEntry.m_uUniqueID != uKELTO_CONTAINER_UNIQUE_ID_INVALID && rxEntry.m_uUniqueID != uUniqueID)
            continue;
        // Equal times replace; a free entry has time 0, so a negative time never fills one.
        if (!(fTime >= rxEntry.m_fTime))
            return false;
        rxEntry.m_uUniqueID = uUniqueID;
        rxEntry.m_fTime = fTime;
        rxEntry.m_xValue = xValue;
        return true;
    }
    KELTO_ASSERT(false, "No more space left in container storage array.");
    return false;
}

template <class T> void Kelto_ContainerStorageArray<T>::Apply(Kelto_ClientContainerInstance* pxRoot) const
{
    if (!pxRoot)
        return;
    for (u32 u = 0; u < m_uCount && m_pxEntries[u].m_uUniqueID != uKELTO_CONTAINER_UNIQUE_ID_INVALID; ++u)
    {
        Kelto_ClientContainerInstance* pxInstance = pxRoot->FindInstance(m_pxEntries[u].m_uUniqueID);
        if (pxInstance)
            ApplyValue(*pxInstance, m_pxEntries[u].m_xValue);
    }
}

// The template bodies live here, so another value type needs its own instantiation and an
// ApplyValue overload.
template class Kelto_ContainerStorageArray<f32>;
template class Kelto_ContainerStorageArray<Kelto_Container_SharedMeshCachedData>;
