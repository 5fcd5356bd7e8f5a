#ifndef KELTO_COLLECTIONHELPER_SERIALISATION_H
#define KELTO_COLLECTIONHELPER_SERIALISATION_H

// Stored form of a collection, little-endian through the stream:
//   u32 version (1), u32 count, then count elements in their own stream forms,
//   one after the other with no padding.
// The stream (Kelto_Chunk_Stream) needs its typed operators >> and << for u32
// and for the element type, and GetBytesLeft(): the bytes that can still be
// read from the current chunk. A stored count is bounded by those bytes before
// anything is reserved, so a hostile count cannot make a huge reservation.

#include <type_traits>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T>
class Kelto_Collection_Vector;
template <class T, u32 N>
class Kelto_Collection_ArrayWrapper;
template <class T>
class Kelto_Collection_LinkedList;
template <class T, class C>
class Kelto_Collection_SortedVector;
template <class K, class V>
class Kelto_Collection_MultiMap;
template <class K, class V>
class Kelto_Collection_Map;
template <class K, class V, class TLess>
class Kelto_Collection_BinaryTree;
template <class K, class V, class H>
class Kelto_Collection_HashTable;
template <class TCollection>
class Kelto_Collection_Sequence_DeferredOp;
template <class TCollection, class K, class V>
class Kelto_Collection_Keyed_DeferredOp;
template <class K, class V, class H>
class Kelto_Collection_HashTable_DeferredOp;
class Kelto_Chunk_Stream;
class Kelto_String;

namespace Kelto_CollectionHelper
{
// The fewest stream bytes one element can take; 1 for element types with
// forms of their own.
template <class T>
struct ElementStreamSize
{
    static constexpr u32 uMinBytes = 1;
};
template <> struct ElementStreamSize<bool> { static constexpr u32 uMinBytes = 1; };
template <> struct ElementStreamSize<s8> { static constexpr u32 uMinBytes = 1; };
template <> struct ElementStreamSize<u8> { static constexpr u32 uMinBytes = 1; };
template <> struct ElementStreamSize<s16> { static constexpr u32 uMinBytes = 2; };
template <> struct ElementStreamSize<u16> { static constexpr u32 uMinBytes = 2; };
template <> struct ElementStreamSize<s32> { static constexpr u32 uMinBytes = 4; };
template <> struct ElementStreamSize<u32> { static constexpr u32 uMinBytes = 4; };
template <> struct ElementStreamSize<f32> { static constexpr u32 uMinBytes = 4; };
template <> struct ElementStreamSize<s64> { static constexpr u32 uMinBytes = 8; };
template <> struct ElementStreamSize<u64> { static constexpr u32 uMinBytes = 8; };
// A stored text is at least its zero terminator padded to four bytes.
template <> struct ElementStreamSize<Kelto_String> { static constexpr u32 uMinBytes = 4; };

// The stored form of a keyed collection's entry: the key, then the value.
template <class K, class V>
struct KeyValue
{
    K m_tKey{};
    V m_tValue{};
};
template <class K, class V>
struct ElementStreamSize<KeyValue<K, V>>
{
    static constexpr u32 uMinBytes = ElementStreamSize<K>::uMinBytes + ElementStreamSize<V>::uMinBytes;
};

template <class T, class TStream = Kelto_Chunk_Stream>
class StreamFunctor
{
public:
    typedef T ValueType;
    typedef TStream StreamType;

    explicit StreamFunctor(TStream& xStream) : m_pxStream(&xStream) {}

    bool ReadElement(T& tValue)
    {
        *m_pxStream >> tValue;
        return true;
    }
    bool WriteElement(const T& tValue)
    {
        *m_pxStream << tValue;
        return true;
    }
    TStream& GetStream() { return *m_pxStream; }

private:
    TStream* m_pxStream;
};

template <class K, class V, class TStream = Kelto_Chunk_Stream>
class KeyValueStreamFunctor
{
public:
    typedef KeyValue<K, V> ValueType;
    typedef TStream StreamType;

    explicit KeyValueStreamFunctor(TStream& xStream) : m_pxStream(&xStream) {}

    bool ReadElement(ValueType& xEntry)
    {
        *m_pxStream >> xEntry.m_tKey;
        *m_pxStream >> xEntry.m_tValue;
        return true;
    }
    bool WriteElement(const ValueType& xEntry)
    {
        *m_pxStream << xEntry.m_tKey;
        *m_pxStream << xEntry.m_tValue;
        return true;
    }
    TStream& GetStream() { return *m_pxStream; }

private:
    TStream* m_pxStream;
};

// The per-collection steps of reading and writing. Element(iterator) gives
// what is stored for the iterator's entry.
template <class TCollection>
struct CollectionSteps;

// Reserves room for what is held plus the stored count; a failed reservation
// shows up as a refused element.
template <class TCollection>
inline void ReserveForReading(TCollection& xCollection, u32 uCount)
{
    const u64 uTotal = static_cast<u64>(xCollection.GetSize()) + uCount;
    if (uTotal <= 0xFFFFFFFFull)
        xCollection.Reserve(static_cast<u32>(uTotal));
}

// Collections of plain elements that are appended in stored order.
template <class TCollection>
struct SequenceSteps
{
    template <class TIterator>
    static const auto& Element(const TIterator& xIterator)
    {
        return *xIterator.GetData();
    }
    static bool PrepareForReading(TCollection&, u32) { return true; }
    template <class T>
    static bool AddElement(TCollection& xCollection, u32, const T& tElement)
    {
        return xCollection.PushBack(tElement);
    }
    static bool FinishReading(TCollection&, u32) { return true; }
    static bool PrepareForWriting(const TCollection&) { return true; }
    static bool FinishWriting(const TCollection&) { return true; }
};

// Collections of key-value entries, inserted by key.
template <class TCollection, class K, class V>
struct KeyedSteps
{
    template <class TIterator>
    static KeyValue<K, V> Element(const TIterator& xIterator)
    {
        KeyValue<K, V> xEntry;
        if constexpr (requires { xIterator.GetData()->m_tKey; })
        {
            xEntry.m_tKey = xIterator.GetData()->m_tKey;
            xEntry.m_tValue = xIterator.GetData()->m_tValue;
        }
        else
        {
            if constexpr (std::is_pointer_v<decltype(xIterator.GetKey())>)
                xEntry.m_tKey = *xIterator.GetKey();
            else
                xEntry.m_tKey = xIterator.GetKey();
            xEntry.m_tValue = *xIterator.GetData();
        }
        return xEntry;
    }
    static bool PrepareForReading(TCollection& xCollection, u32 uCount)
    {
        if constexpr (requires { xCollection.SetCapacity(uCount); })
        {
            const u64 uTotal = static_cast<u64>(xCollection.GetSize()) + uCount;
            if (uTotal <= 0xFFFFFFFFull)
                xCollection.SetCapacity(static_cast<u32>(uTotal));
        }
        return true;
    }
    static bool AddElement(TCollection& xCollection, u32, const KeyValue<K, V>& xEntry)
    {
        return xCollection.Insert(xEntry.m_tKey, xEntry.m_tValue) ? true : false;
    }
    static bool FinishReading(TCollection&, u32) { return true; }
    static bool PrepareForWriting(const TCollection&) { return true; }
    static bool FinishWriting(const TCollection&) { return true; }
};

// The deferred forms read straight into their plain collection (nothing is
// queued) and write through their guarded iterators.
template <class TDeferred, class TPlain>
struct DeferredSteps : CollectionSteps<TPlain>
{
    static bool PrepareForReading(TDeferred& xCollection, u32 uCount)
    {
        return CollectionSteps<TPlain>::PrepareForReading(xCollection.GetCollection(), uCount);
    }
    template <class T>
    static bool AddElement(TDeferred& xCollection, u32 uPosition, const T& tElement)
    {
        return CollectionSteps<TPlain>::AddElement(xCollection.GetCollection(), uPosition, tElement);
    }
    static bool FinishReading(TDeferred&, u32) { return true; }
    static bool PrepareForWriting(const TDeferred&) { return true; }
    static bool FinishWriting(const TDeferred&) { return true; }
};

template <class T>
struct CollectionSteps<Kelto_Collection_LinkedList<T>> : SequenceSteps<Kelto_Collection_LinkedList<T>>
{
};

template <class T, class C>
struct CollectionSteps<Kelto_Collection_SortedVector<T, C>> : SequenceSteps<Kelto_Collection_SortedVector<T, C>>
{
    static bool PrepareForReading(Kelto_Collection_SortedVector<T, C>& xCollection, u32 uCount)
    {
        ReserveForReading(xCollection, uCount);
        return true;
    }
    static bool AddElement(Kelto_Collection_SortedVector<T, C>& xCollection, u32, const T& tElement)
    {
        return xCollection.Insert(tElement);
    }
};

template <class K, class V>
struct CollectionSteps<Kelto_Collection_MultiMap<K, V>> : KeyedSteps<Kelto_Collection_MultiMap<K, V>, K, V>
{
};
// A key already present refuses the entry, and with it the rest of the read.
template <class K, class V>
struct CollectionSteps<Kelto_Collection_Map<K, V>> : KeyedSteps<Kelto_Collection_Map<K, V>, K, V>
{
};
template <class K, class V, class TLess>
struct CollectionSteps<Kelto_Collection_BinaryTree<K, V, TLess>>
    : KeyedSteps<Kelto_Collection_BinaryTree<K, V, TLess>, K, V>
{
};
template <class K, class V, class H>
struct CollectionSteps<Kelto_Collection_HashTable<K, V, H>> : KeyedSteps<Kelto_Collection_HashTable<K, V, H>, K, V>
{
};
template <class K, class V, class H>
struct CollectionSteps<Kelto_Collection_HashTable_DeferredOp<K, V, H>>
    : KeyedSteps<Kelto_Collection_HashTable<K, V, H>, K, V>
{
};
template <class TPlain>
struct CollectionSteps<Kelto_Collection_Sequence_DeferredOp<TPlain>>
    : DeferredSteps<Kelto_Collection_Sequence_DeferredOp<TPlain>, TPlain>
{
};
template <class TPlain, class K, class V>
struct CollectionSteps<Kelto_Collection_Keyed_DeferredOp<TPlain, K, V>>
    : DeferredSteps<Kelto_Collection_Keyed_DeferredOp<TPlain, K, V>, TPlain>
{
};

template <class T>
struct CollectionSteps<Kelto_Collection_Vector<T>> : SequenceSteps<Kelto_Collection_Vector<T>>
{
    static bool PrepareForReading(Kelto_Collection_Vector<T>& xCollection, u32 uCount)
    {
        ReserveForReading(xCollection, uCount);
        return true;
    }
};

template <class T, u32 N>
struct CollectionSteps<Kelto_Collection_ArrayWrapper<T, N>>
{
    template <class TIterator>
    static const T& Element(const TIterator& xIterator)
    {
        return *xIterator.GetData();
    }
    static bool PrepareForReading(Kelto_Collection_ArrayWrapper<T, N>&, u32 uCount)
    {
        if (uCount != N)
        {
            KELTO_ASSERT(false, "Mismatch between capacity and number of elements when reading an "
                                "\"Kelto_Collection_ArrayWrapper\" - all data will be lost!");
            return false;
        }
        return true;
    }
    static bool AddElement(Kelto_Collection_ArrayWrapper<T, N>& xCollection, u32 uPosition, const T& tElement)
    {
        xCollection[uPosition] = tElement;
        return true;
    }
    static bool FinishReading(Kelto_Collection_ArrayWrapper<T, N>&, u32) { return true; }
    static bool PrepareForWriting(const Kelto_Collection_ArrayWrapper<T, N>&) { return true; }
    static bool FinishWriting(const Kelto_Collection_ArrayWrapper<T, N>&) { return true; }
};

template <class TCollection, class TFunctor>
bool ReadFromChunkStream(TCollection& xCollection, TFunctor& xFunctor)
{
    typedef typename TFunctor::ValueType T;
    typedef CollectionSteps<TCollection> Steps;

    u32 uVersion = 0;
    xFunctor.GetStream() >> uVersion;
    if (uVersion != 1)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found when reading collection");
        return false;
    }
    u32 uCount = 0;
    xFunctor.GetStream() >> uCount;

    const u64 uNeeded = static_cast<u64>(uCount) * ElementStreamSize<T>::uMinBytes;
    const u32 uBytesLeft = xFunctor.GetStream().GetBytesLeft();
    if (uNeeded > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Stored collection count %u needs more than the %u bytes left in the chunk", uCount,
                      uBytesLeft);
        return false;
    }
    if (!Steps::PrepareForReading(xCollection, uCount))
        return false;

    for (u32 u = 0; u < uCount; ++u)
    {
        T tElement{};
        // An element its reader refuses has left the stream out of step: nothing after it can
        // be read.
        if (!xFunctor.ReadElement(tElement))
            return false;
        if (!Steps::AddElement(xCollection, u, tElement))
            return false;
    }
    return Steps::FinishReading(xCollection, uCount);
}

template <class TCollection, class TFunctor>
bool WriteToChunkStream(const TCollection& xConstCollection, TFunctor& xFunctor)
{
    typedef CollectionSteps<TCollection> Steps;
    // Iterators walk mutable collections; writing only reads the elements.
    TCollection& xCollection = const_cast<TCollection&>(xConstCollection);

    u32 uVersion = 1;
    u32 uSize = xCollection.GetSize();
    xFunctor.GetStream() << uVersion;
    xFunctor.GetStream() << uSize;
    Steps::PrepareForWriting(xCollection);
    u32 uWritten = 0;
    for (typename TCollection::Iterator xIterator = xCollection.GetBegin(); xIterator.IsValid(); ++xIterator)
    {
        if (!xFunctor.WriteElement(Steps::Element(xIterator)))
            return false;
        ++uWritten;
    }
    // A walk that ended early (a tree too deep for its iterator, which has
    // reported it) leaves fewer elements than the stored count promises.
    if (uWritten != uSize)
        return false;
    return Steps::FinishWriting(xCollection);
}
} // namespace Kelto_CollectionHelper

#endif
