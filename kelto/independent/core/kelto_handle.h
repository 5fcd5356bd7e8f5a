#ifndef KELTO_HANDLE_H
#define KELTO_HANDLE_H

#include "kelto/independent/core/kelto_types.h"

#ifndef KELTO_INVALID_HANDLE
#define KELTO_INVALID_HANDLE (-1)
#endif

class Kelto_HandleList_Iterator;

// Handles 0 to capacity-1 split into an allocated part (positions below the
// count) and a free part (the rest, the one at the count handed out next).
// The plain list is only a stack of free handles: freeing does not look the
// handle up.
class Kelto_HandleList
{
public:
    explicit Kelto_HandleList(int iCapacity);
    virtual ~Kelto_HandleList();
    Kelto_HandleList(const Kelto_HandleList&) = delete;
    Kelto_HandleList& operator=(const Kelto_HandleList&) = delete;

    bool AllocateHandle(int& iHandle);
    virtual void FreeHandle(int iHandle);

    bool IsValidHandle(int iHandle) const { return iHandle >= 0 && iHandle < m_iCapacity; }
    bool IsActiveHandle(int iHandle) const;
    void GetIterator(Kelto_HandleList_Iterator& xIterator) const;

    int GetCount() const { return m_iCount; }
    int GetCapacity() const { return m_iCapacity; }

protected:
    friend class Kelto_HandleList_Iterator;
    int* m_piHandles;
    int m_iCount;
    int m_iCapacity;
};

// Keeps positions 0 to count-1 equal to exactly the allocated handles, so
// they can be checked and iterated.
class Kelto_TrackingHandleList : public Kelto_HandleList
{
public:
    explicit Kelto_TrackingHandleList(int iCapacity) : Kelto_HandleList(iCapacity) {}
    void FreeHandle(int iHandle) override;
};

// Visits the allocated handles from the last position down to position 0.
class Kelto_HandleList_Iterator
{
public:
    Kelto_HandleList_Iterator() : m_pxList(nullptr), m_iIterationIndex(-1) {}
    void StartAtEnd() { m_iIterationIndex = m_pxList ? m_pxList->m_iCount - 1 : -1; }
    bool IsFinished() const { return m_iIterationIndex < 0; }
    int GetCurrent() const;
    void Previous() { --m_iIterationIndex; }

private:
    friend class Kelto_HandleList;
    const Kelto_HandleList* m_pxList;
    int m_iIterationIndex;
};

#endif
