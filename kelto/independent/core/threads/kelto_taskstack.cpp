/*
 * Serves a bounded stack of items with task workers that stay in Run until the stack is destroyed.
 * Push and TryPush store items under the mutex and signal a semaphore that Run waits on. With no
 * serving workers, both call the item function directly.
 */
#include "kelto/independent/core/threads/kelto_taskstack.h"

#include "kelto/independent/core/kelto_memorymanager.h"

Kelto_Task_Stack::Kelto_Task_Stack(u32 uCapacity, Kelto_Task_Stack_ItemFunction pfFunction)
    : m_pfFunction(pfFunction),
      m_uCapacity(uCapacity),
      m_uNumItems(0),
      m_ppItems(uCapacity ? KELTO_NEW void*[uCapacity] : nullptr),
      m_xSpace("KTS_StackSpace", uCapacity, uCapacity),
      // Room for one wake-up per worker on top of a full stack, for the destructor.
      m_xWorkAvailable("KTS_StackWorkAvailable", 0, uCapacity + Kelto_Task_System::GetNumWorkerThreads()),
      m_uServingWorkers(0)
{
    // Running the serving loop on this thread would never return, so the
    // stack is served only when the workers take it.
    if (Kelto_Task_System::IsMultithreaded() && Kelto_Task_System::GetNumWorkerThreads() > 0 && m_ppItems)
    {
        // Matches the number of pieces RunTask hands out, so the destructor can wake each serving
        // worker once.
        m_uServingWorkers = GetMaxPieces() < Kelto_Task_System::GetNumWorkerThreads() ? GetMaxPieces()
                                                                                       : Kelto_Task_System::GetNumWorkerThreads();
        Start();
    }
    // Must follow Start: with the flag already set, RunTask would call Run on this thread, which
    // would block waiting for items.
    Kelto_Task_System::SetTaskStackActive(true);
}

Kelto_Task_Stack::~Kelto_Task_Stack()
{
    // Set before the wake-ups, so that a woken worker sees it and leaves; items still stacked are
    // not run.
    SetFinished();
    for (u32 i = 0; i < m_uServingWorkers; ++i)
        m_xWorkAvailable.Release();
    WaitForCompletion();
    delete[] m_ppItems;
    Kelto_Task_System::SetTaskStackActive(false);
}

u32 Kelto_Task_Stack::GetNumItems()
{
    Kelto_MutexLock xLock(m_xMutex);
    return m_uNumItems;
}

void Kelto_Task_Stack::Store(void* pItem)
{
    // The caller holds the mutex, so a worker woken here can't look at the stack until the item is
    // in place.
    m_xWorkAvailable.Release();
    m_ppItems[m_uNumItems++] = pItem;
}

void Kelto_Task_Stack::Push(void* pItem)
{
    if (IsFinished() || !m_ppItems)
        return;
    if (m_uServingWorkers == 0)
    {
        if (m_pfFunction)
            m_pfFunction(pItem);
        return;
    }
    for (;;)
    {
        m_xSpace.Wait();
        m_xMutex.Lock();
        if (IsFinished())
        {
            m_xMutex.Unlock();
            return;
        }
        // TryPush fills places without taking from m_xSpace, so its count can exceed the real room
        // and the check must be repeated under the mutex.
        if (m_uNumItems < m_uCapacity)
            break;
        m_xMutex.Unlock();
    }
    Store(pItem);
    m_xMutex.Unlock();
}

bool Kelto_Task_Stack::TryPush(void* pItem)
{
    if (IsFinished() || !m_ppItems)
        return false;
    if (m_uServingWorkers == 0)
    {
        if (m_pfFunction)
            m_pfFunction(pItem);
        return true;
    }
    Kelto_MutexLock xLock(m_xMutex);
    if (IsFinished() || m_uNumItems >= m_uCapacity)
        return false;
    Store(pItem);
    return true;
}

void Kelto_Task_Stack::Run()
{
    while (!IsFinished())
    {
        m_xWorkAvailable.Wait();
        if (IsFinished())
            return;
        m_xMutex.Lock();
        if (m_uNumItems == 0 || IsFinished())
        {
            m_xMutex.Unlock();
            return;
        }
        void* pItem = m_ppItems[--m_uNumItems];
        m_xSpace.Release();
        m_xMutex.Unlock();
        // Called with the mutex released, so other workers can take items meanwhile.
        if (m_pfFunction)
            m_pfFunction(pItem);
    }
}
