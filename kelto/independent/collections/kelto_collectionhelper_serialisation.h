#ifndef KELTO_COLLECTIONHELPER_SERIALISATION_H
#define KELTO_COLLECTIONHELPER_SERIALISATION_H

// Stored form of a collection, little-endian through the stream:
//   u32 version (1), u32 count, then count elements in their own stream forms,
//   one after the other with no padding.
// The stream (Kelto_Chunk_Stream) needs its typed operators >> and << for u32
// and for the element type, and GetBytesLeft(): the bytes that can still be
// read from the current chunk. A stored count is bounded by those bytes before
// anything is reserved, so a hostile count cannot make a huge reservation.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_assert.h"

template <class T>
class Kelto_Collection_Vector;
template <class T, u32 N>
class Kelto_Collection_ArrayWrapper;
class Kelto_Chunk_Stream;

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

// The per-collection steps of reading and writing.
template <class TCollection>
struct CollectionSteps;

template <class T>
struct CollectionSteps<Kelto_Collection_Vector<T>>
{
    static bool PrepareForReading(Kelto_Collection_Vector<T>& xCollection, u32 uCount)
    {
        // A failed reservation shows up as a refused element.
        const u64 uTotal = static_cast<u64>(xCollection.GetSize()) + uCount;
        if (uTotal <= 0xFFFFFFFFull)
            xCollection.Reserve(static_cast<u32>(uTotal));
        return true;
    }
    static bool AddElement(Kelto_Collection_Vector<T>& xCollection, u32, const T& tElement)
    {
        return xCollection.PushBack(tElement);
    }
    static bool FinishReading(Kelto_Collection_Vector<T>&, u32) { return true; }
    static bool PrepareForWriting(const Kelto_Collection_Vector<T>&) { return true; }
    static bool FinishWriting(const Kelto_Collection_Vector<T>&) { return true; }
};

template <class T, u32 N>
struct CollectionSteps<Kelto_Collection_ArrayWrapper<T, N>>
{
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
        xFunctor.ReadElement(tElement);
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
    for (typename TCollection::Iterator xIterator = xCollection.GetBegin(); xIterator.IsValid(); ++xIterator)
        xFunctor.WriteElement(*xIterator.GetData());
    return Steps::FinishWriting(xCollection);
}
} // namespace Kelto_CollectionHelper

#endif
