/*
 * Registers the mutex and semaphore test at priority 1230, so it runs just before the memory heap
 * test.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_MULTITHREAD

#include <atomic>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_multithread.h"

#include "kelto/independent/unittest/kelto_unittest_multithread.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_MutexAndSemaphore_Multithread);
