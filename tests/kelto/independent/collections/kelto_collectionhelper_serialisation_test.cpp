/*
 * Checks the byte form in which collections are stored and how reading it back succeeds or is
 * refused. A stream functor ties an element type to a ByteStream, and WriteToChunkStream and
 * ReadFromChunkStream move a collection through it. The stored form is a 4-byte version of 1, a
 * 4-byte count and then the elements, low byte first. The refusal cases look at the report, at
 * where reading stopped and at the target's contents, because a failed read must not leave half of
 * its data behind.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <vector>

#include "kelto/independent/collections/kelto_collection_arraywrapper.h"
#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto_collection_testsupport.h"

using ::testing::HasSubstr;

namespace
{
// Starts from a fresh stream, so the bytes handed back are the complete stored form. A failed
// write is recorded by EXPECT_TRUE, but the bytes written so far still come back for comparison.
template <class T>
std::vector<u8> Write(const Kelto_Collection_Vector<T>& x)
{
    ByteStream xStream;
    Kelto_CollectionHelper::StreamFunctor<T, ByteStream> xFunctor(xStream);
    EXPECT_TRUE(Kelto_CollectionHelper::WriteToChunkStream(x, xFunctor));
    return xStream.GetBytes();
}

// Copies element by element through the index operator, so one comparison covers size, order and
// values.
template <class T>
std::vector<T> ContentsSerialisation(Kelto_Collection_Vector<T>& x)
{
    std::vector<T> xOut;
    for (u32 u = 0; u < x.GetSize(); ++u)
        xOut.push_back(x[u]);
    return xOut;
}
} // namespace

TEST(CollectionSerialisation, StoredBytesOfSmallVectors)
{
    Kelto_Collection_Vector<u8> xEmpty;
    // An empty collection still writes its 8-byte header: version 1, then count 0.
    EXPECT_EQ(Write(xEmpty), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0}));

    Kelto_Collection_Vector<u8> xBytes(3, nullptr);
    for (u8 uc : {7, 8, 9})
        xBytes.PushBack(uc);
    EXPECT_EQ(Write(xBytes), (std::vector<u8>{1, 0, 0, 0, 3, 0, 0, 0, 7, 8, 9}));

    Kelto_Collection_Vector<u32> xWords(2, nullptr);
    xWords.PushBack(0x04030201u);
    xWords.PushBack(0xA0B0C0D0u);
    // Words are stored low byte first, so 0xA0B0C0D0 comes out as D0 C0 B0 A0.
    EXPECT_EQ(Write(xWords),
              (std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x02, 0x03, 0x04, 0xD0, 0xC0, 0xB0, 0xA0}));

    Kelto_Collection_Vector<float> xFloats(1, nullptr);
    xFloats.PushBack(1.0f);
    // 1.0f has the bit pattern 0x3F800000, which gives 00 00 80 3F in the stream.
    EXPECT_EQ(Write(xFloats), (std::vector<u8>{1, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}));
}

TEST(CollectionSerialisation, RoundTripAppendsToWhatIsThere)
{
    Kelto_Collection_Vector<u32> xSource(3, nullptr);
    for (u32 u : {10u, 20u, 30u})
        xSource.PushBack(u);
    std::vector<u8> xBytes = Write(xSource);
    xBytes.push_back(0xEE); // whatever the stream holds next starts right after

    // The target is full before the read, so the three stored elements fit only if the read makes
    // room. The capacity becomes exactly 2 + 3 = 5.
    Kelto_Collection_Vector<u32> xTarget(2, nullptr);
    xTarget.PushBack(1);
    xTarget.PushBack(2);
    ByteStream xStream(xBytes);
    Kelto_CollectionHelper::StreamFunctor<u32, ByteStream> xFunctor(xStream);
    EXPECT_TRUE(Kelto_CollectionHelper::ReadFromChunkStream(xTarget, xFunctor));
    EXPECT_EQ(ContentsSerialisation(xTarget), (std::vector<u32>{1, 2, 10, 20, 30}));
    EXPECT_EQ(xTarget.GetCapacity(), 5u);
    // Reading takes 8 header bytes and 3 x 4 element bytes, 20 of the 21. The extra 0xEE must stay
    // unread, or the next reader of the stream would start in the wrong place.
    EXPECT_EQ(xStream.GetReadPosition(), xBytes.size() - 1);

    // A count of 0 is a valid stored form: the read succeeds and adds nothing.
    ByteStream xEmptyStream(std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0});
    Kelto_Collection_Vector<u32> xEmpty;
    Kelto_CollectionHelper::StreamFunctor<u32, ByteStream> xEmptyFunctor(xEmptyStream);
    EXPECT_TRUE(Kelto_CollectionHelper::ReadFromChunkStream(xEmpty, xEmptyFunctor));
    EXPECT_TRUE(xEmpty.IsEmpty());
}

TEST(CollectionSerialisation, RefusedStoredForms)
{
    struct Case
    {
        const char* szName;
        std::vector<u8> xBytes;
        const char* szReport;
        size_t uReadPosition; // where reading stopped
    };
    // The version is checked before the count is read, so a wrong version stops at byte 4. The two
    // count cases stop at byte 8, after the header: 2 elements of 4 bytes need 8, and only 4 are
    // left.
    const Case axCases[] = {
        {"version 2", {2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0}, "Unexpected chunk-version found when reading collection", 4},
        // A hostile count would otherwise reserve a huge block before the first element.
        {"count beyond the data", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0}, "needs more than the 4 bytes left", 8},
        {"one element short", {1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0}, "needs more than the 4 bytes left", 8},
    };
    for (const Case& c : axCases)
    {
        // One element in a vector of capacity 1 makes both kinds of damage visible: an element
        // added by the refused read, and storage grown for it.
        Kelto_Collection_Vector<u32> x(1, nullptr);
        x.PushBack(42);
        ByteStream xStream(c.xBytes);
        Kelto_CollectionHelper::StreamFunctor<u32, ByteStream> xFunctor(xStream);
        ReportCapture xReports;
        EXPECT_FALSE(Kelto_CollectionHelper::ReadFromChunkStream(x, xFunctor)) << c.szName;
        EXPECT_THAT(xReports.Take(), HasSubstr(c.szReport)) << c.szName;
        EXPECT_EQ(xStream.GetReadPosition(), c.uReadPosition) << c.szName;
        EXPECT_EQ(ContentsSerialisation(x), (std::vector<u32>{42})) << c.szName;
        EXPECT_EQ(x.GetCapacity(), 1u) << c.szName;
    }
}

// The stream is complete here, count 2 followed by two bytes, so the check against the data left
// passes. The refusal comes from the vector, which gets no room from its allocator.
TEST(CollectionSerialisation, ReadIntoVectorThatCannotReserveFailsOnFirstElement)
{
    FixedPoolDouble xPool(16, 4);
    PoolAllocator xAllocator(&xPool);
    Kelto_Collection_Vector<u8> x(&xAllocator);
    ByteStream xStream(std::vector<u8>{1, 0, 0, 0, 2, 0, 0, 0, 7, 8});
    Kelto_CollectionHelper::StreamFunctor<u8, ByteStream> xFunctor(xStream);
    ReportCapture xReports;
    EXPECT_FALSE(Kelto_CollectionHelper::ReadFromChunkStream(x, xFunctor));
    EXPECT_THAT(xReports.Take(), HasSubstr("Array size has reached capacity"));
    EXPECT_TRUE(x.IsEmpty());
}

// An array wrapper has a fixed number of elements, so reading overwrites them instead of appending
// and needs a stored count equal to that number.
TEST(CollectionSerialisation, ArrayWrapperNeedsItsExactCount)
{
    Kelto_Collection_ArrayWrapper<u32, 3> xSource;
    xSource[0] = 5;
    xSource[1] = 6;
    xSource[2] = 7;
    ByteStream xOut;
    Kelto_CollectionHelper::StreamFunctor<u32, ByteStream> xWriter(xOut);
    EXPECT_TRUE(Kelto_CollectionHelper::WriteToChunkStream(xSource, xWriter));
    // 8 header bytes and three words of 4 bytes make 20.
    EXPECT_EQ(xOut.GetBytes().size(), 8u + 12u);

    Kelto_Collection_ArrayWrapper<u32, 3> xSame;
    ByteStream xIn(xOut.GetBytes());
    Kelto_CollectionHelper::StreamFunctor<u32, ByteStream> xReader(xIn);
    EXPECT_TRUE(Kelto_CollectionHelper::ReadFromChunkStream(xSame, xReader));
    EXPECT_EQ(xSame[2], 7u);

    // Three stored elements do not fill four places. The read is refused before it stores
    // anything, so element 0 is still 0 and not the stored 5.
    Kelto_Collection_ArrayWrapper<u32, 4> xLarger;
    ByteStream xIn2(xOut.GetBytes());
    Kelto_CollectionHelper::StreamFunctor<u32, ByteStream> xReader2(xIn2);
    ReportCapture xReports;
    EXPECT_FALSE(Kelto_CollectionHelper::ReadFromChunkStream(xLarger, xReader2));
    EXPECT_THAT(xReports.Take(), HasSubstr("Mismatch between capacity and number of elements"));
    EXPECT_EQ(xLarger[0], 0u);
}

// A tree filled without autobalance can be deeper than its iterator's walk
// reaches: writing it stores fewer entries than its count and says so.
TEST(CollectionSerialisation, WritingATreeTooDeepToWalkFails)
{
    Kelto_Collection_BinaryTree<u32, u32> xTree;
    // Has to be set before the inserts. Ascending keys then hang each new node below the last one,
    // giving a chain 40 nodes deep.
    xTree.SetAutobalance(false);
    for (u32 u = 0; u < 40; ++u)
        xTree.Insert(u, u);
    ByteStream xStream;
    Kelto_CollectionHelper::KeyValueStreamFunctor<u32, u32, ByteStream> xFunctor(xStream);
    ReportCapture xReports;
    EXPECT_FALSE(Kelto_CollectionHelper::WriteToChunkStream(xTree, xFunctor));
    EXPECT_THAT(xReports.Take(), HasSubstr("too deep"));

    // The same 40 keys in a tree left at its default balancing stay shallow enough for the
    // iterator. Each entry takes a 4-byte key and a 4-byte value, so the stream holds 8 + 320 =
    // 328 bytes.
    Kelto_Collection_BinaryTree<u32, u32> xBalanced;
    for (u32 u = 0; u < 40; ++u)
        xBalanced.Insert(u, u);
    ByteStream xBalancedStream;
    Kelto_CollectionHelper::KeyValueStreamFunctor<u32, u32, ByteStream> xBalancedFunctor(xBalancedStream);
    EXPECT_TRUE(Kelto_CollectionHelper::WriteToChunkStream(xBalanced, xBalancedFunctor));
    EXPECT_EQ(xBalancedStream.GetBytes().size(), 8u + 40u * 8u);
}
