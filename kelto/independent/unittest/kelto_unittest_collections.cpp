#include "kelto/independent/unittest/kelto_unittest.h"

#define KELTO_UNITTEST_FILE_ORDER KELTO_UNITTEST_ORDER_COLLECTIONS

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/collections/kelto_collection_arraywrapper.h"
#include "kelto/independent/collections/kelto_collection_bitset.h"
#include "kelto/independent/collections/kelto_collection_ringbuffer.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/core/memory/kelto_mem.h"

#include "kelto/independent/unittest/kelto_unittest_collections.inl"

KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_ArrayWrapper);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_FlagArray);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_DynamicFlagArray);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_WrapperFlagArray);
KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Collections_RingBuffer);
