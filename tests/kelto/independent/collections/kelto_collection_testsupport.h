#ifndef KELTO_COLLECTION_TESTSUPPORT_H
#define KELTO_COLLECTION_TESTSUPPORT_H

// Doubles shared by the collection tests: a counting heap allocator, a fixed
// pool with the engine pool's interface, and a little-endian byte stream with
// the chunk stream's read/write operations.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <string>

#include "kelto/independent/collections/kelto_collectionhelper_allocation.h"
#include "kelto/independent/core/kelto_types.h"
#include "support/kelto_test_asserts.h"

// Collects the check reports made while it lives; every site reports afresh.
class ReportCapture : public Kelto_TestAssertCapture
{
public:
    std::string Take() { return Text(); }
};

// Counts live instances, to catch elements that are never destroyed or destroyed twice.
struct Counted
{
    static int s_iLive;
    int m_iValue;
    Counted() : m_iValue(0) { ++s_iLive; }
    Counted(int i) : m_iValue(i) { ++s_iLive; }
    // Declaring a copy constructor and a destructor suppresses the implicit move constructor, so a
    // moved element is copied and counted as well.
    Counted(const Counted& x) : m_iValue(x.m_iValue) { ++s_iLive; }
    // Assignment changes the value of an object that is already alive, so the count stays as it
    // is.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --s_iLive; }
    bool operator==(const Counted& x) const { return m_iValue == x.m_iValue; }
    bool operator<(const Counted& x) const { return m_iValue < x.m_iValue; }
};
// As an inline variable this definition may stand in a header that several test sources include,
// without duplicate symbols at link time.
inline int Counted::s_iLive = 0;

class CountingAllocator : public Kelto_CollectionAllocator
{
public:
    void* Allocate(u32 uSize) override
    {
        ++m_iNodes;
        m_uLastNodeSize = uSize;
        return std::malloc(uSize);
    }
    void Deallocate(void* pv) override
    {
        --m_iNodes;
        std::free(pv);
    }
    void* AllocateArray(u32 uElementSize, u32 uCount) override
    {
        // Recorded before the failure check, so a test can also see what a refused request asked
        // for.
        m_uLastElementSize = uElementSize;
        m_uLastCount = uCount;
        if (m_bFailArrays)
            return nullptr;
        ++m_iArrays;
        // The extra byte keeps a request for zero elements from becoming malloc(0), which may
        // return null and would look like a failure. Widening to size_t before the multiplication
        // keeps the product from wrapping at 32 bits where size_t is larger.
        return std::malloc(static_cast<size_t>(uElementSize) * uCount + 1);
    }
    void DeallocateArray(void* pv) override
    {
        --m_iArrays;
        std::free(pv);
    }

    // Both counters are balances of blocks handed out and not yet returned: zero means that
    // everything came back, and a negative value means too many releases.
    int m_iNodes = 0;
    int m_iArrays = 0;
    u32 m_uLastNodeSize = 0;
    u32 m_uLastElementSize = 0;
    u32 m_uLastCount = 0;
    bool m_bFailArrays = false;
};

// A fixed pool with an intrusive LIFO free list, as the engine's.
class FixedPoolDouble
{
public:
    // The storage gets its full size here and is not resized later, so the block pointers in the
    // free list stay good.
    FixedPoolDouble(u32 uElementSize, u32 uNumElements)
        : m_uElementSize(uElementSize), m_xStorage(static_cast<size_t>(uElementSize) * uNumElements)
    {
        for (u32 u = 0; u < uNumElements; ++u)
            m_xFree.push_back(m_xStorage.data() + static_cast<size_t>(u) * uElementSize);
    }
    u32 GetElementSize() const { return m_uElementSize; }
    void* Allocate()
    {
        if (m_xFree.empty())
            return nullptr;
        // Takes the block returned last. In a new pool that is the one at the highest address, as
        // the constructor adds them in ascending order.
        void* pv = m_xFree.back();
        m_xFree.pop_back();
        ++m_uNumAllocated;
        return pv;
    }
    void Deallocate(void* pv)
    {
        // There is no check that the block came from this pool or is still in use, so a caller
        // must return each block once, to the pool it was taken from.
        m_xFree.push_back(static_cast<u8*>(pv));
        --m_uNumAllocated;
    }
    u32 GetNumAllocated() const { return m_uNumAllocated; }

private:
    u32 m_uElementSize;
    std::vector<u8> m_xStorage;
    std::vector<u8*> m_xFree;
    u32 m_uNumAllocated = 0;
};

typedef Kelto_CollectionAllocator_MemPoolT<FixedPoolDouble> PoolAllocator;

// Little-endian byte stream with the typed operations the collections use.
class ByteStream
{
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<u8> xBytes) : m_xBytes(std::move(xBytes)) {}

    ByteStream& ReadU32(u32& uValue)
    {
        uValue = 0;
        // Lowest byte first: the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
        for (int i = 0; i < 4; ++i)
            uValue |= static_cast<u32>(NextByte()) << (8 * i);
        return *this;
    }
    ByteStream& WriteU32(const u32& uValue)
    {
        for (int i = 0; i < 4; ++i)
            m_xBytes.push_back(static_cast<u8>(uValue >> (8 * i)));
        return *this;
    }
    ByteStream& operator>>(u8& ucValue)
    {
        ucValue = NextByte();
        return *this;
    }
    ByteStream& operator<<(const u8& ucValue)
    {
        m_xBytes.push_back(ucValue);
        return *this;
    }
    ByteStream& operator>>(u32& uValue) { return ReadU32(uValue); }
    ByteStream& operator<<(const u32& uValue) { return WriteU32(uValue); }
    ByteStream& operator>>(float& fValue)
    {
        u32 uBits = 0;
        ReadU32(uBits);
        // Copies the bit pattern without converting the number. 1.0f has the bits 0x3F800000 and
        // is stored as the bytes 00 00 80 3F.
        std::memcpy(&fValue, &uBits, 4);
        return *this;
    }
    ByteStream& operator<<(const float& fValue)
    {
        u32 uBits = 0;
        std::memcpy(&uBits, &fValue, 4);
        return WriteU32(uBits);
    }

    // Cannot wrap below zero, since NextByte does not move the position past the end.
    u32 GetBytesLeft() const { return static_cast<u32>(m_xBytes.size() - m_uReadPosition); }
    const std::vector<u8>& GetBytes() const { return m_xBytes; }
    size_t GetReadPosition() const { return m_uReadPosition; }

private:
    // Reading past the end yields 0 and leaves the position alone. A u32 read with two bytes left
    // therefore gets zeros in its upper half, with no error signalled.
    u8 NextByte() { return m_uReadPosition < m_xBytes.size() ? m_xBytes[m_uReadPosition++] : 0; }

    std::vector<u8> m_xBytes;
    size_t m_uReadPosition = 0;
};

#endif
