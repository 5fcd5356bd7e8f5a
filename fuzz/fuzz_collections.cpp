// Reads a stored collection from arbitrary bytes into each collection kind the
// engine stores: texts into lists, vectors and sorted vectors, keyed texts into
// multimaps, maps, trees and hash tables, and the deferred forms of each. The
// first byte picks the kind (and how much the collection holds beforehand);
// what was read is walked, written back and read again into a fresh one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_map.h"
#include "kelto/independent/collections/kelto_collection_sortedvector.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_iteration_deferredop.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{

typedef Kelto_CollectionHelper::StreamFunctor<Kelto_String> TextFunctor;
typedef Kelto_CollectionHelper::KeyValueStreamFunctor<u32, Kelto_String> EntryFunctor;

template <class TFunctor, class TCollection> bool Read(TCollection& xCollection, const u8* pucData, u32 uSize)
{
    Kelto_Chunk_Memory_Stream xStream(uSize, (const void*)pucData);
    TFunctor xFunctor(xStream);
    return Kelto_CollectionHelper::ReadFromChunkStream(xCollection, xFunctor);
}

// Every entry is reachable and readable; the written form reads back whole.
// Only a tree without autobalance may be too deep for its walk, which then
// ends early (reported), and its writing fails.
template <class TFunctor, class TCollection>
void CheckAndRoundTrip(TCollection& xCollection, TCollection& xFresh, bool bWalkMayEndEarly = false)
{
    u32 uWalked = 0;
    u32 uLength = 0;
    for (typename TCollection::Iterator xIt = xCollection.GetBegin(); xIt.IsValid(); ++xIt, ++uWalked)
    {
        if constexpr (requires { xIt.GetData()->m_tValue; })
            uLength += xIt.GetData()->m_tValue.GetLength();
        else
            uLength += xIt.GetData()->GetLength();
    }
    Kelto_Chunk_Memory_Stream xOut(64, true);
    TFunctor xWriter(xOut);
    const bool bWritten = Kelto_CollectionHelper::WriteToChunkStream(xCollection, xWriter);
    if (uWalked != xCollection.GetSize() || !bWritten)
    {
        if (!bWalkMayEndEarly || bWritten || uWalked > xCollection.GetSize())
            __builtin_trap();
        return;
    }
    std::vector<u8> aucWritten(xOut.GetPosition());
    std::memcpy(aucWritten.data(), xOut.GetBuffer(), aucWritten.size());
    if (!Read<TFunctor>(xFresh, aucWritten.data(), (u32)aucWritten.size()) || xFresh.GetSize() != xCollection.GetSize())
        __builtin_trap();
    (void)uLength;
}

// Reads into the collection (holding what it holds), then checks it.
template <class TFunctor, class TCollection>
void ReadAndCheck(TCollection& xCollection, TCollection& xFresh, const u8* pucData, u32 uSize,
                  bool bWalkMayEndEarly = false)
{
    Read<TFunctor>(xCollection, pucData, uSize);
    CheckAndRoundTrip<TFunctor>(xCollection, xFresh, bWalkMayEndEarly);
}

// A few entries beforehand: reading adds to what a collection holds.
template <class TFunctor, class TCollection> void Prefill(TCollection& xCollection, u8 ucPrefill)
{
    for (u32 u = 0; u < (ucPrefill & 3u); ++u)
    {
        if constexpr (std::is_same_v<TFunctor, TextFunctor>)
            xCollection.PushBack(Kelto_String("Held"));
        else
            xCollection.Insert(0x80000000u + u, Kelto_String("Held"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > (1u << 16))
        return 0;
    Kelto_Assert_IgnoreAll(true);
    const u8 ucSelect = pucData[0];
    const u8* pucBytes = pucData + 1;
    const u32 uBytes = (u32)(uSize - 1);
    const u8 ucPrefill = (u8)(ucSelect >> 4);
    switch (ucSelect % 11)
    {
    case 0:
    {
        Kelto_Collection_LinkedList<Kelto_String> xList, xFresh;
        Prefill<TextFunctor>(xList, ucPrefill);
        ReadAndCheck<TextFunctor>(xList, xFresh, pucBytes, uBytes);
        break;
    }
    case 1:
    {
        Kelto_Collection_Vector<Kelto_String> xVector(4, nullptr), xFresh;
        Prefill<TextFunctor>(xVector, ucPrefill);
        ReadAndCheck<TextFunctor>(xVector, xFresh, pucBytes, uBytes);
        break;
    }
    case 2:
    {
        // Sorted insertion has no PushBack: nothing held beforehand.
        Kelto_Collection_SortedVector<Kelto_String> xSorted, xFresh;
        ReadAndCheck<TextFunctor>(xSorted, xFresh, pucBytes, uBytes);
        break;
    }
    case 3:
    {
        Kelto_Collection_MultiMap<u32, Kelto_String> xMultiMap(4, nullptr), xFresh;
        Prefill<EntryFunctor>(xMultiMap, ucPrefill);
        ReadAndCheck<EntryFunctor>(xMultiMap, xFresh, pucBytes, uBytes);
        break;
    }
    case 4:
    {
        Kelto_Collection_Map<u32, Kelto_String> xMap(4, nullptr), xFresh;
        Prefill<EntryFunctor>(xMap, ucPrefill);
        ReadAndCheck<EntryFunctor>(xMap, xFresh, pucBytes, uBytes);
        break;
    }
    case 5:
    {
        // Without autobalance a stored ascending run makes a chain deeper than the iterator's stack.
        Kelto_Collection_BinaryTree<u32, Kelto_String> xTree, xFresh;
        xTree.SetAutobalance((ucPrefill & 4u) == 0);
        Prefill<EntryFunctor>(xTree, ucPrefill);
        ReadAndCheck<EntryFunctor>(xTree, xFresh, pucBytes, uBytes, !xTree.GetAutobalance());
        break;
    }
    case 6:
    {
        Kelto_Collection_HashTable<u32, Kelto_String> xTable(16), xFresh(16);
        Prefill<EntryFunctor>(xTable, ucPrefill);
        ReadAndCheck<EntryFunctor>(xTable, xFresh, pucBytes, uBytes);
        break;
    }
    case 7:
    {
        Kelto_Collection_LinkedList_DeferredOp<Kelto_String> xList, xFresh;
        ReadAndCheck<TextFunctor>(xList, xFresh, pucBytes, uBytes);
        break;
    }
    case 8:
    {
        Kelto_Collection_Vector_DeferredOp<Kelto_String> xVector(2, nullptr), xFresh;
        ReadAndCheck<TextFunctor>(xVector, xFresh, pucBytes, uBytes);
        break;
    }
    case 9:
    {
        Kelto_Collection_BinaryTree_DeferredOp<u32, Kelto_String> xTree, xFresh;
        ReadAndCheck<EntryFunctor>(xTree, xFresh, pucBytes, uBytes);
        break;
    }
    default:
    {
        Kelto_Collection_HashTable_DeferredOp<u32, Kelto_String> xTable(64), xFresh(64);
        ReadAndCheck<EntryFunctor>(xTable, xFresh, pucBytes, uBytes);
        break;
    }
    }
    return 0;
}
