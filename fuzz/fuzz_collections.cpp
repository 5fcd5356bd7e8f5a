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
template <class TFunctor, class TCollection> void CheckAndRoundTrip(TCollection& xCollection, TCollection& xFresh)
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
    if (uWalked != xCollection.GetSize())
        __builtin_trap();

    Kelto_Chunk_Memory_Stream xOut(64, true);
    TFunctor xWriter(xOut);
    Kelto_CollectionHelper::WriteToChunkStream(xCollection, xWriter);
    std::vector<u8> aucWritten(xOut.GetPosition());
    std::memcpy(aucWritten.data(), xOut.GetBuffer(), aucWritten.size());
    if (!Read<TFunctor>(xFresh, aucWritten.data(), (u32)aucWritten.size()) || xFresh.GetSize() != xCollection.GetSize())
        __builtin_trap();
    (void)uLength;
}

template <class TFunctor, class TCollection, class FMake> void Exercise(FMake&& fMake, const u8* pucData, u32 uSize, u8 ucPrefill)
{
    TCollection xCollection = fMake();
    // A few entries beforehand: reading adds to what a collection holds.
    for (u32 u = 0; u < (ucPrefill & 3u); ++u)
    {
        if constexpr (std::is_same_v<TFunctor, TextFunctor>)
            xCollection.PushBack(Kelto_String("Held"));
        else
            xCollection.Insert(0x80000000u + u, Kelto_String("Held"));
    }
    Read<TFunctor>(xCollection, pucData, uSize);
    TCollection xFresh = fMake();
    CheckAndRoundTrip<TFunctor>(xCollection, xFresh);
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
        Exercise<TextFunctor, Kelto_Collection_LinkedList<Kelto_String>>(
            [] { return Kelto_Collection_LinkedList<Kelto_String>(); }, pucBytes, uBytes, ucPrefill);
        break;
    case 1:
        Exercise<TextFunctor, Kelto_Collection_Vector<Kelto_String>>(
            [] { return Kelto_Collection_Vector<Kelto_String>(4, nullptr); }, pucBytes, uBytes, ucPrefill);
        break;
    case 2:
    {
        // Sorted insertion has no PushBack: nothing held beforehand.
        Kelto_Collection_SortedVector<Kelto_String> xSorted;
        Read<TextFunctor>(xSorted, pucBytes, uBytes);
        Kelto_Collection_SortedVector<Kelto_String> xFresh;
        CheckAndRoundTrip<TextFunctor>(xSorted, xFresh);
        break;
    }
    case 3:
        Exercise<EntryFunctor, Kelto_Collection_MultiMap<u32, Kelto_String>>(
            [] { return Kelto_Collection_MultiMap<u32, Kelto_String>(4, nullptr); }, pucBytes, uBytes, ucPrefill);
        break;
    case 4:
        Exercise<EntryFunctor, Kelto_Collection_Map<u32, Kelto_String>>(
            [] { return Kelto_Collection_Map<u32, Kelto_String>(4, nullptr); }, pucBytes, uBytes, ucPrefill);
        break;
    case 5:
    {
        Kelto_Collection_BinaryTree<u32, Kelto_String> xTree;
        xTree.SetAutobalance((ucPrefill & 4u) == 0);
        Read<EntryFunctor>(xTree, pucBytes, uBytes);
        Kelto_Collection_BinaryTree<u32, Kelto_String> xFresh;
        CheckAndRoundTrip<EntryFunctor>(xTree, xFresh);
        break;
    }
    case 6:
        Exercise<EntryFunctor, Kelto_Collection_HashTable<u32, Kelto_String>>(
            [] { return Kelto_Collection_HashTable<u32, Kelto_String>(16); }, pucBytes, uBytes, ucPrefill);
        break;
    case 7:
    {
        Kelto_Collection_LinkedList_DeferredOp<Kelto_String> xList;
        Read<TextFunctor>(xList, pucBytes, uBytes);
        Kelto_Collection_LinkedList_DeferredOp<Kelto_String> xFresh;
        CheckAndRoundTrip<TextFunctor>(xList, xFresh);
        break;
    }
    case 8:
    {
        Kelto_Collection_Vector_DeferredOp<Kelto_String> xVector(2, nullptr);
        Read<TextFunctor>(xVector, pucBytes, uBytes);
        Kelto_Collection_Vector_DeferredOp<Kelto_String> xFresh;
        CheckAndRoundTrip<TextFunctor>(xVector, xFresh);
        break;
    }
    case 9:
    {
        Kelto_Collection_BinaryTree_DeferredOp<u32, Kelto_String> xTree;
        Read<EntryFunctor>(xTree, pucBytes, uBytes);
        Kelto_Collection_BinaryTree_DeferredOp<u32, Kelto_String> xFresh;
        CheckAndRoundTrip<EntryFunctor>(xTree, xFresh);
        break;
    }
    default:
    {
        Kelto_Collection_HashTable_DeferredOp<u32, Kelto_String> xTable(64);
        Read<EntryFunctor>(xTable, pucBytes, uBytes);
        Kelto_Collection_HashTable_DeferredOp<u32, Kelto_String> xFresh(64);
        CheckAndRoundTrip<EntryFunctor>(xTable, xFresh);
        break;
    }
    }
    return 0;
}
