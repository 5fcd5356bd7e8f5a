/*
 * Registers the tests of the container classes, whose bodies come with the two included .inl
 * files. Each registration line builds one static object, and its constructor makes that test the
 * new head of the program's registry. The ring buffer test is therefore the first of this file to
 * run and the plain linked list test the last.
 */
#include "kelto/independent/unittest/kelto_unittest.h"

// KELTO_UNITTEST_REGISTER expands this number into each object's initialisation priority. At 1130
// these objects are built after those at 1120 and before those at 1140, so their tests run between
// the two groups in reverse.
#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_COLLECTIONS

#include <algorithm>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/collections/kelto_collection_arraywrapper.h"
#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_bitset.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_map.h"
#include "kelto/independent/collections/kelto_collection_ringbuffer.h"
#include "kelto/independent/collections/kelto_collection_sortedvector.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"
#include "kelto/independent/collections/kelto_collectionhelper_iteration_deferredop.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/memory/kelto_mem.h"

#include "kelto/independent/unittest/kelto_unittest_collections_generic.inl"
#include "kelto/independent/unittest/kelto_unittest_collections.inl"

// The place of a line here decides when its test runs: one added after the ring buffer's line
// would run before the others.
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_LinkedList);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_LinkedList_DeferredOp);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_Vector);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_Vector_DeferredOp);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_SortedVector);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_MultiMap);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_Map);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_BinaryTree);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_BinaryTree_DeferredOp);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_HashTable);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_HashTable_DeferredOp);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_ArrayWrapper);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_FlagArray);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_DynamicFlagArray);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_WrapperFlagArray);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_RingBuffer);
