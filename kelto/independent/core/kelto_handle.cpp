/*
 * Hands out integer handles from one array, where the count divides allocated positions from free
 * ones. Allocating and freeing move that boundary, and the iterator reads the positions below it.
 */
#include "kelto/independent/core/kelto_handle.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

Kelto_HandleList::Kelto_HandleList(int iCapacity) : m_piHandles(nullptr), m_iCount(0), m_iCapacity(0)
{
    // A list without capacity stays empty, and each allocation from it fails.
    if (iCapacity <= 0)
        return;
    m_piHandles = KELTO_NEW int[iCapacity];
    if (!m_piHandles)
        return;
    m_iCapacity = iCapacity;
    for (int i = 0; i < iCapacity; ++i)
        m_piHandles[i] = i;
}

Kelto_HandleList::~Kelto_HandleList()
{
    delete[] m_piHandles;
}

bool Kelto_HandleList::AllocateHandle(int& iHandle)
{
    if (m_iCount >= m_iCapacity)
    {
        iHandle = KELTO_INVALID_HANDLE;
        return false;
    }
    iHandle = m_piHandles[m_iCount++];
    return true;
}

void Kelto_HandleList::FreeHandle(int iHandle)
{
    if (m_iCount > 0 && iHandle != KELTO_INVALID_HANDLE)
        m_piHandles[--m_iCount] = iHandle;
}

bool Kelto_HandleList::IsActiveHandle(int iHandle) const
{
    for (int i = 0; i < m_iCount; ++i)
    {
        if (m_piHandles[i] == iHandle)
            return true;
    }
    return false;
}

void Kelto_HandleList::GetIterator(Kelto_HandleList_Iterator& xIterator) const
{
    // The walk runs downwards, so StartAtEnd has to follow before Previous can reach every
    // position.
    xIterator.m_pxList = this;
    xIterator.m_iIterationIndex = 0;
}

void Kelto_TrackingHandleList::FreeHandle(int iHandle)
{
    for (int i = 0; i < m_iCount; ++i)
    {
        if (m_piHandles[i] == iHandle)
        {
            // Swaps the freed handle with the last allocated one. With 0, 1, 2 allocated out of
            // four, freeing 0 gives 2, 1, 0, 3 and count 2, so 0 is handed out next.
            --m_iCount;
            m_piHandles[i] = m_piHandles[m_iCount];
            m_piHandles[m_iCount] = iHandle;
            return;
        }
    }
    KELTO_ASSERT(0, "Handle not found in active list");
}

int Kelto_HandleList_Iterator::GetCurrent() const
{
    KELTO_ASSERT(m_iIterationIndex >= 0, "Bad iteration handle");
    if (!m_pxList || m_iIterationIndex < 0 || m_iIterationIndex >= m_pxList->m_iCount)
        return KELTO_INVALID_HANDLE;
    return m_pxList->m_piHandles[m_iIterationIndex];
}
