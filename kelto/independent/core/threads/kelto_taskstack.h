#ifndef KELTO_TASKSTACK_H
#define KELTO_TASKSTACK_H

#include "kelto/independent/core/kelto_multithread.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"

typedef void (*Kelto_Task_Stack_ItemFunction)(void* pItem);

// Keeps the workers serving a bounded stack of work items (last in, first
// out) for as long as it exists. While one exists every other task runs on
// the thread that starts it. Without worker threads to serve it, items are
// run by the thread that pushes them.
class Kelto_Task_Stack : public Kelto_Task
{
public:
    Kelto_Task_Stack(u32 uCapacity, Kelto_Task_Stack_ItemFunction pfFunction);
    ~Kelto_Task_Stack() override;

    void Push(void* pItem);
    bool TryPush(void* pItem);

    u32 GetCapacity() const { return m_uCapacity; }
    u32 GetNumItems();

    void Run() override;
    void Prepare() override {}

private:
    void Store(void* pItem);

    Kelto_Task_Stack_ItemFunction m_pfFunction;
    u32 m_uCapacity;
    u32 m_uNumItems;
    void** m_ppItems;
    Kelto_Semaphore m_xSpace;
    Kelto_Semaphore m_xWorkAvailable;
    Kelto_Mutex m_xMutex;
    u32 m_uServingWorkers;
};

#endif
