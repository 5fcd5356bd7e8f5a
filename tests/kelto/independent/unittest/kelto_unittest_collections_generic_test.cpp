// The eleven generic collection tests pass on the tree's collections for any
// state of the global generator, their tables are what the words give, the
// stored form is byte for byte as intended, and the checks report collections
// and iterators broken in the ways they guard against.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/collections/kelto_collection_binarytree.h"
#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_map.h"
#include "kelto/independent/collections/kelto_collection_sortedvector.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/collections/kelto_collectionhelper_algorithms.h"
#include "kelto/independent/collections/kelto_collectionhelper_iteration_deferredop.h"
#include "kelto/independent/collections/kelto_collectionhelper_serialisation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

namespace Generic
{
#include "kelto/independent/unittest/kelto_unittest_collections_generic.inl"
} // namespace Generic

// Erasing through an iterator steps it first, so the element after the one
// found goes instead.
namespace EraseTakesTheNextElement
{
template <class T> class Kelto_Collection_Vector : public ::Kelto_Collection_Vector<T>
{
    typedef ::Kelto_Collection_Vector<T> Base;

public:
    using Base::Base;
    using typename Base::Iterator;
    bool Erase(Iterator& xIterator)
    {
        ++xIterator;
        return Base::Erase(xIterator);
    }
};
} // namespace EraseTakesTheNextElement
template <>
struct Kelto_CollectionHelper::CollectionSteps<EraseTakesTheNextElement::Kelto_Collection_Vector<Kelto_String>>
    : Kelto_CollectionHelper::SequenceSteps<EraseTakesTheNextElement::Kelto_Collection_Vector<Kelto_String>>
{
};
namespace EraseTakesTheNextElement
{
#include "kelto/independent/unittest/kelto_unittest_collections_generic.inl"
} // namespace EraseTakesTheNextElement

// Insertion goes one place behind its lower bound: behind the first element
// that is not less than the new one.
namespace InsertBehindTheLowerBound
{
template <class T> class Kelto_Collection_SortedVector : public ::Kelto_Collection_SortedVector<T>
{
    typedef ::Kelto_Collection_SortedVector<T> Base;

public:
    using Base::Base;
    using typename Base::Iterator;
    Iterator InsertIterator(const T& tValue)
    {
        Iterator xPosition = Kelto_CollectionHelper_Algorithms::LowerBound_Sorted(this->GetBegin(), this->GetEnd(), tValue);
        if (xPosition.IsIterating())
            ++xPosition;
        T* ptNew = const_cast<Kelto_Collection_Vector<T>&>(this->GetVector()).Insert(xPosition.GetIndex(), tValue);
        return ptNew ? xPosition : this->GetEnd();
    }
    bool Insert(const T& tValue) { return InsertIterator(tValue).IsIterating(); }
};
} // namespace InsertBehindTheLowerBound
template <>
struct Kelto_CollectionHelper::CollectionSteps<InsertBehindTheLowerBound::Kelto_Collection_SortedVector<Kelto_String>>
    : Kelto_CollectionHelper::CollectionSteps<::Kelto_Collection_SortedVector<Kelto_String>>
{
};
namespace InsertBehindTheLowerBound
{
#include "kelto/independent/unittest/kelto_unittest_collections_generic.inl"
} // namespace InsertBehindTheLowerBound

namespace
{
const char* const aszElevenTests[] = {
    "Collections: LinkedList", "Collections: LinkedList_DeferredOp", "Collections: Vector",
    "Collections: Vector_DeferredOp", "Collections: SortedVector", "Collections: MultiMap", "Collections: Map",
    "Collections: BinaryTree", "Collections: BinaryTree_DeferredOp", "Collections: HashTable",
    "Collections: HashTable_DeferredOp"};

// The quoted messages of the run's failure lines, in order.
std::vector<std::string> FailureMessages(const Kelto_TestUnitTestRun& xRun)
{
    std::vector<std::string> asMessages;
    for (const std::string& sLine : xRun.asFailures)
    {
        const std::string::size_type uStart = sLine.find(": \"");
        const std::string::size_type uEnd = sLine.rfind("\" line ");
        if (uStart != std::string::npos && uEnd != std::string::npos && uEnd > uStart)
            asMessages.push_back(sLine.substr(uStart + 3, uEnd - uStart - 3));
    }
    return asMessages;
}

// A collection test whose Run is given by the GoogleTest.
template <class TCollection, class F>
class ScriptedTest : public Generic::Kelto_CollectionUnitTest<TCollection>
{
public:
    ScriptedTest(Kelto_UnitTestRegistry& xRegistry, F fScript)
        : Generic::Kelto_CollectionUnitTest<TCollection>("Collections: Scripted", xRegistry), m_fScript(fScript)
    {
    }
    void Run() override { m_fScript(*this); }

private:
    F m_fScript;
};

template <class TCollection, class F> Kelto_TestUnitTestRun RunScripted(F fScript)
{
    Kelto_UnitTestRegistry xRegistry;
    ScriptedTest<TCollection, F> xTest(xRegistry, fScript);
    return Kelto_TestRunUnitTest(xTest);
}

typedef Kelto_Collection_LinkedList<Kelto_String> TextList;
typedef Kelto_Collection_Map<u32, Kelto_String> TextMap;
} // namespace

TEST(KeltoUnitTestCollectionsGeneric, PassForTwentyGeneratorSeeds)
{
    int iLow = 0;
    int iHigh = 0;
    Kelto_Random::GetState(iLow, iHigh);
    for (u32 uSeed = 1; uSeed <= 20; ++uSeed)
    {
        Kelto_Random::SetSeed(uSeed * 7919u);
        for (const char* szName : aszElevenTests)
        {
            const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(szName);
            EXPECT_TRUE(xRun.Passed()) << szName << " with seed " << uSeed << ":\n" << xRun.sOutput;
        }
    }
    Kelto_Random::SetState(iLow, iHigh);
}

// The keys are the words' hash IDs, the order tables sort the words by text
// (without regard to case) and by key, and no word has the invalid key.
TEST(KeltoUnitTestCollectionsGeneric, TablesFollowFromTheWords)
{
    using namespace Generic;
    EXPECT_EQ(g_auNumberKeys[0], 3735208u);
    EXPECT_EQ(g_auNumberKeys[11], 2994410049u);
    EXPECT_EQ(g_uInvalidKey, 0x74CFF1F7u);
    std::vector<u32> auByText;
    std::vector<u32> auByKey;
    for (u32 u = 0; u < g_uTotalNumbers; ++u)
    {
        EXPECT_EQ(g_auNumberKeys[u], Kelto_GetHashID(g_aszNumberStrings[u])) << g_aszNumberStrings[u];
        EXPECT_NE(g_auNumberKeys[u], g_uInvalidKey);
        auByText.push_back(u);
        auByKey.push_back(u);
    }
    std::sort(auByText.begin(), auByText.end(),
              [](u32 a, u32 b) { return strcasecmp(g_aszNumberStrings[a], g_aszNumberStrings[b]) < 0; });
    std::sort(auByKey.begin(), auByKey.end(), [](u32 a, u32 b) { return g_auNumberKeys[a] < g_auNumberKeys[b]; });
    EXPECT_EQ(auByText, std::vector<u32>(std::begin(g_auStringOrder), std::end(g_auStringOrder)));
    EXPECT_EQ(auByKey, std::vector<u32>(std::begin(g_auKeyOrder), std::end(g_auKeyOrder)));
}

// The stored form: version, count, then the texts zero-ended and padded to
// four bytes, keys in front of them in keyed collections.
TEST(KeltoUnitTestCollectionsGeneric, StoredBytes)
{
    u8 aucBuffer[1024] = {};
    {
        Kelto_Collection_Vector<Kelto_String> xEmpty;
        Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
        Kelto_CollectionHelper::StreamFunctor<Kelto_String> xWriter(xStream);
        Kelto_CollectionHelper::WriteToChunkStream(xEmpty, xWriter);
        EXPECT_EQ(xStream.GetPosition(), 8u);
        EXPECT_EQ(std::vector<u8>(aucBuffer, aucBuffer + 8), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0}));
    }
    {
        TextList xList;
        for (const char* sz : Generic::g_aszNumberStrings)
            xList.PushBack(sz);
        Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
        Kelto_CollectionHelper::StreamFunctor<Kelto_String> xWriter(xStream);
        Kelto_CollectionHelper::WriteToChunkStream(xList, xWriter);
        EXPECT_EQ(xStream.GetPosition(), 172u);
        EXPECT_EQ(std::vector<u8>(aucBuffer, aucBuffer + 16),
                  (std::vector<u8>{1, 0, 0, 0, 20, 0, 0, 0, 0x5A, 0x65, 0x72, 0x6F, 0, 0, 0, 0}));
    }
    {
        TextMap xMap(20, nullptr);
        for (u32 u = 0; u < 20; ++u)
            xMap.Insert(Generic::g_auNumberKeys[u], Generic::g_aszNumberStrings[u]);
        Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
        Kelto_CollectionHelper::KeyValueStreamFunctor<u32, Kelto_String> xWriter(xStream);
        Kelto_CollectionHelper::WriteToChunkStream(xMap, xWriter);
        EXPECT_EQ(xStream.GetPosition(), 252u);
        // The first entry is "One" (the smallest key, 110182 = 0x1AE66).
        EXPECT_EQ(std::vector<u8>(aucBuffer + 8, aucBuffer + 16),
                  (std::vector<u8>{0x66, 0xAE, 0x01, 0x00, 0x4F, 0x6E, 0x65, 0x00}));

        // Read twice into one map: the second read fails at its first entry and adds nothing.
        TextMap xRead(0, nullptr);
        for (int iPass = 0; iPass < 2; ++iPass)
        {
            Kelto_Chunk_Memory_Stream xReadStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
            Kelto_CollectionHelper::KeyValueStreamFunctor<u32, Kelto_String> xReader(xReadStream);
            EXPECT_EQ(Kelto_CollectionHelper::ReadFromChunkStream(xRead, xReader), iPass == 0);
            EXPECT_EQ(xRead.GetSize(), 20u);
        }
    }
}

// A stored version other than 1, or a count that the bytes left cannot hold,
// is refused before anything is read or reserved.
TEST(KeltoUnitTestCollectionsGeneric, ForeignVersionsAndImpossibleCountsReadNothing)
{
    struct Case
    {
        u32 uVersion;
        u32 uCount;
        const char* szReport;
    };
    const Case axCases[] = {
        {2, 1, "Unexpected chunk-version found when reading collection"},
        {1, 0xFFFFFFFFu, "needs more than"},
        {1, 100, "needs more than"},
    };
    for (const Case& xCase : axCases)
    {
        u8 aucBuffer[64] = {};
        std::memcpy(aucBuffer, &xCase.uVersion, 4);
        std::memcpy(aucBuffer + 4, &xCase.uCount, 4);
        std::memcpy(aucBuffer + 8, "Zero", 5);
        Kelto_Collection_Vector<Kelto_String> xVector;
        Kelto_Collection_BinaryTree<u32, Kelto_String> xTree;
        Kelto_TestAssertCapture xCapture;
        {
            Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
            Kelto_CollectionHelper::StreamFunctor<Kelto_String> xReader(xStream);
            EXPECT_FALSE(Kelto_CollectionHelper::ReadFromChunkStream(xVector, xReader));
        }
        {
            Kelto_Chunk_Memory_Stream xStream(sizeof(aucBuffer), static_cast<void*>(aucBuffer));
            Kelto_CollectionHelper::KeyValueStreamFunctor<u32, Kelto_String> xReader(xStream);
            EXPECT_FALSE(Kelto_CollectionHelper::ReadFromChunkStream(xTree, xReader));
        }
        EXPECT_EQ(xVector.GetSize(), 0u);
        EXPECT_EQ(xVector.GetCapacity(), 0u);
        EXPECT_EQ(xTree.GetSize(), 0u);
        EXPECT_NE(xCapture.Text().find(xCase.szReport), std::string::npos) << xCapture.Text();
    }
}

// On an empty collection the forward check fails exactly where an empty walk
// cannot pass; the backward walks fail their first step in each of the three forms.
TEST(KeltoUnitTestCollectionsGeneric, IteratorChecksOnAnEmptyCollection)
{
    const std::vector<std::string> asForward = {"xIt != xEnd",   "xIt.IsIterating()", "!xIt.IsDone()",
                                                "xIt != xBegin", "xIt != xBegin",     "xIt != xBegin"};
    typedef Kelto_Collection_Vector<Kelto_String> TextVector;
    const Kelto_TestUnitTestRun xForward = RunScripted<TextVector>([](auto& xTest) {
        TextVector xEmpty;
        xTest.template TestForwardIterator<TextVector::Iterator>(xEmpty);
    });
    EXPECT_EQ(FailureMessages(xForward), asForward) << xForward.sOutput;

    std::vector<std::string> asBidirectional = asForward;
    asBidirectional.insert(asBidirectional.end(), 3, "xIt.IsIterating()");
    const Kelto_TestUnitTestRun xBackward = RunScripted<TextList>([](auto& xTest) {
        TextList xEmpty;
        xTest.template TestBidirectionalIterator<TextList::ConstIterator>(xEmpty);
    });
    EXPECT_EQ(FailureMessages(xBackward), asBidirectional) << xBackward.sOutput;
}

// A word held twice (and another missing) passes the count but not the texts;
// 21 entries are counted, and the gathering stays in its 20 slots.
TEST(KeltoUnitTestCollectionsGeneric, ExpectedTextsCatchRepeatsAndSurplus)
{
    const Kelto_TestUnitTestRun xRepeat = RunScripted<TextList>([](auto& xTest) {
        TextList xList;
        for (u32 u = 0; u < 20; ++u)
            xList.PushBack(Generic::g_aszNumberStrings[u == 7 ? 6 : u]);
        xTest.template TestExpectedStrings<TextList::Iterator>(xList);
    });
    const std::vector<std::string> asRepeat = FailureMessages(xRepeat);
    ASSERT_FALSE(asRepeat.empty()) << xRepeat.sOutput;
    for (const std::string& s : asRepeat)
        EXPECT_EQ(s, "xExpectedString == xActualString");

    const Kelto_TestUnitTestRun xSurplus = RunScripted<TextList>([](auto& xTest) {
        TextList xList;
        for (u32 u = 0; u < 20; ++u)
            xList.PushBack(Generic::g_aszNumberStrings[u]);
        xList.PushBack("Twenty");
        Kelto_String axStrings[20];
        EXPECT_EQ(xTest.template GatherStrings<TextList::ConstIterator>(xList, axStrings, true), 21u);
        xTest.template TestExpectedStrings<TextList::ConstIterator>(xList);
    });
    EXPECT_EQ(FailureMessages(xSurplus), (std::vector<std::string>{"uNumEntries == g_uTotalNumbers"}))
        << xSurplus.sOutput;
}

// Each broken collection fails the built-in test of its kind.
TEST(KeltoUnitTestCollectionsGeneric, BrokenCollectionsFailTheirTests)
{
    Kelto_UnitTestRegistry xRegistry;
    EraseTakesTheNextElement::Kelto_UnitTest_Collections_Vector xEraseNext(xRegistry);
    InsertBehindTheLowerBound::Kelto_UnitTest_Collections_SortedVector xInsertBehind(xRegistry);
    const Kelto_TestReportCase axCases[] = {
        // An erased neighbour is missed by the finds that follow.
        {&xEraseNext, "\"xIterator.IsValid()\""},
        // The binary search of the find misses entries out of order.
        {&xInsertBehind, "\"xIterator.IsIterating()\""},
    };
    Kelto_TestExpectReports(axCases);

    // The sorted vector keeps the tree's vector inside: the broken erase is not its own.
    EraseTakesTheNextElement::Kelto_UnitTest_Collections_SortedVector xUnaffected(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xUnaffected);
    EXPECT_TRUE(xRun.Passed()) << xRun.sOutput;
}
