#ifndef KELTO_CONTAINERSTORAGEARRAY_H
#define KELTO_CONTAINERSTORAGEARRAY_H

// The newest value the server sent for each part of a client container, kept by the part's
// unique ID whether or not the part exists now, and handed to the tree each time it is built.
// A fixed table sized by the creation message: entries are only ever filled, so the used ones
// form a prefix. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/container/kelto_container_uid.h"

class Kelto_ClientContainerInstance;

template <class T> class Kelto_ContainerStorageArray
{
public:
    struct Entry
    {
        u32 m_uUniqueID = uKELTO_CONTAINER_UNIQUE_ID_INVALID;
        f32 m_fTime = 0.0f;
        T m_xValue = T();
    };

    Kelto_ContainerStorageArray() : m_pxEntries(nullptr), m_uCount(0) {}
    ~Kelto_ContainerStorageArray() { Release(); }
    Kelto_ContainerStorageArray(const Kelto_ContainerStorageArray&) = delete;
    Kelto_ContainerStorageArray& operator=(const Kelto_ContainerStorageArray&) = delete;

    u32 GetCount() const { return m_uCount; }
    const Entry* GetEntry(u32 uIndex) const { return uIndex < m_uCount ? &m_pxEntries[uIndex] : nullptr; }
    // Every stored value is lost; a count whose table cannot be allocated leaves none.
    void Resize(u32 uCount);
    // False when the ID is invalid, the stored value is newer or the table is full.
    bool Store(u32 uUniqueID, const T& xValue, f32 fTime);
    // Each stored value goes to the part of its ID below the root; parts that do not exist are skipped.
    void Apply(Kelto_ClientContainerInstance* pxRoot) const;

private:
    void Release();

    Entry* m_pxEntries;
    u32 m_uCount;
};

#endif
