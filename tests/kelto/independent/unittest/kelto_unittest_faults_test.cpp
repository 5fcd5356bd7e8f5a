// Each built-in test, compiled a second time in a namespace where the code it
// tests means a deliberately broken variant, must report the fault.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>
#include <type_traits>

#include "kelto/independent/collections/deprecated/kelto_fixedarray.h"
#include "kelto/independent/core/memory/kelto_mem.h"
#include "kelto/independent/collections/deprecated/kelto_heaparray.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/core/maths/kelto_complex.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

struct Kelto_TemplateTree_TestAccess
{
    template <class TREE> static void SetAutobalance(TREE& xTree, bool bAutobalance)
    {
        xTree.m_bAutobalance = bAutobalance;
    }
    // Depths as the shape gives them (a tree that does not balance does not keep them).
    template <class TREE> static void UpdateDepths(TREE& xTree) { UpdateDepth(xTree.m_pxRoot); }

private:
    template <class NODE> static u16 UpdateDepth(NODE* pxNode)
    {
        if (!pxNode)
            return 0;
        const u16 uLower = UpdateDepth(pxNode->m_pxLower);
        const u16 uHigher = UpdateDepth(pxNode->m_pxHigher);
        pxNode->m_uDepth = static_cast<u16>(1 + (uLower > uHigher ? uLower : uHigher));
        return pxNode->m_uDepth;
    }
};

// Packs each field least significant bit first.
namespace LsbFirstPacking
{
class Kelto_BitPacker : public ::Kelto_BitPacker
{
public:
    using ::Kelto_BitPacker::Kelto_BitPacker;
    void Pack(u32 uValue, u32 uNumBits)
    {
        u32 uReversed = 0;
        for (u32 u = 0; u < uNumBits; ++u)
            uReversed |= ((uValue >> u) & 1u) << (uNumBits - 1 - u);
        ::Kelto_BitPacker::Pack(uReversed, uNumBits);
    }
    void PackBool(bool bValue) { Pack(bValue ? 1u : 0u, 1); }
};
#include "kelto/independent/unittest/kelto_unittest_bitpacker.inl"
} // namespace LsbFirstPacking

// Claims room for one bit more than the buffer holds.
namespace RoomForBitsOffByOne
{
class Kelto_BitPacker : public ::Kelto_BitPacker
{
public:
    using ::Kelto_BitPacker::Kelto_BitPacker;
    bool RoomForBits(u32 uNumBits) const { return ::Kelto_BitPacker::RoomForBits(uNumBits - 1); }
};
#include "kelto/independent/unittest/kelto_unittest_bitpacker.inl"
} // namespace RoomForBitsOffByOne

// A tree that never rebalances: ascending keys make it a list.
namespace UnbalancedTree
{
template <class K, class V, int (*COMPARE)(K, K) = Kelto_TemplateTree_DefaultCompare<K>>
class Kelto_TemplateTree : public ::Kelto_TemplateTree<K, V, COMPARE>
{
public:
    Kelto_TemplateTree() { Kelto_TemplateTree_TestAccess::SetAutobalance(*this, false); }
    void RemoveAll()
    {
        Kelto_TemplateTree_TestAccess::UpdateDepths(*this);
        ::Kelto_TemplateTree<K, V, COMPARE>::RemoveAll();
    }
};
#include "kelto/independent/unittest/kelto_unittest_listspoolsetc.inl"
} // namespace UnbalancedTree

// Accepts "128" as a signed char (it wraps to -128).
namespace Accepts128
{
namespace Kelto_StringUtil
{
using namespace ::Kelto_StringUtil;
template <class T> bool GetIntegralValue(const char* szToConvert, T* ptValue, bool bHex = false)
{
    if constexpr (std::is_same_v<T, signed char>)
    {
        if (szToConvert && std::strcmp(szToConvert, "128") == 0)
        {
            *ptValue = -128;
            return true;
        }
    }
    return ::Kelto_StringUtil::GetIntegralValue(szToConvert, ptValue, bHex);
}
} // namespace Kelto_StringUtil
#include "kelto/independent/unittest/kelto_unittest_string.inl"
} // namespace Accepts128

// Compares unsigned values as signed ones.
namespace SignedMin
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
template <typename T> T Min(T a, T b)
{
    return static_cast<s64>(b) > static_cast<s64>(a) ? a : b;
}
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_64bit.inl"
} // namespace SignedMin

// XOR on one flag flips its whole byte.
namespace ByteWideXor
{
template <u32 uCount> class Kelto_FixedArrayOfBools : public ::Kelto_FixedArrayOfBools<uCount>
{
    typedef ::Kelto_FixedArrayOfBools<uCount> Base;

public:
    class Proxy : public Base::Proxy
    {
    public:
        Proxy(Base& xArray, u32 uIndex) : Base::Proxy(xArray, uIndex), m_pxBase(&xArray), m_uFlag(uIndex) {}
        using Base::Proxy::operator=;
        Proxy& operator^=(bool bValue)
        {
            if (bValue)
                m_pxBase->GetData()[m_uFlag / 8] ^= 0xFF;
            return *this;
        }

    private:
        Base* m_pxBase;
        u32 m_uFlag;
    };
    Proxy operator[](u32 uIndex) { return Proxy(*this, uIndex); }
};
#include "kelto/independent/unittest/kelto_unittest_fixedarray.inl"
} // namespace ByteWideXor

// Shrink forgets to lower the count.
namespace ShrinkKeepsCount
{
template <class T> class Kelto_HeapArray : public ::Kelto_HeapArray<T>
{
public:
    void Shrink(u32) {}
};
#include "kelto/independent/unittest/kelto_unittest_heaparray.inl"
} // namespace ShrinkKeepsCount

// Rounds halves to even: 0.5 gives 0 and 2.5 gives 2.
namespace RoundHalfToEven
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
inline float Round(float fX) { return std::nearbyint(fX); }
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths.inl"
} // namespace RoundHalfToEven

// Gives 1 for 0.
namespace SignOneAtZero
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
template <typename T> T Sign(T x) { return x < T(0) ? T(-1) : T(1); }
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths.inl"
} // namespace SignOneAtZero

// The nearest conversion truncates.
namespace TruncatingNear
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
inline int FloatToInt_Near(float fX) { return ::Kelto_Maths::FloatToInt_Chop(fX); }
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths.inl"
} // namespace TruncatingNear

// Two broken comparisons, each used by one of the sort's tests: unsigned
// values compared as signed ones (the top bit sorts first), and a
// case-sensitive string order that ignores case.
namespace BrokenComparisons
{
namespace Kelto_SortAndSearch
{
using namespace ::Kelto_SortAndSearch;
inline int CompareUnsigned_Ascending(const void* pvA, const void* pvB)
{
    return ::Kelto_SortAndSearch::CompareInt_Ascending(pvA, pvB);
}
inline int CompareStrings(const void* pvA, const void* pvB)
{
    return ::Kelto_SortAndSearch::CompareStrings_CaseInsensitive(pvA, pvB);
}
} // namespace Kelto_SortAndSearch
#include "kelto/independent/core/kelto_sortandsearch_unittest.inl"
} // namespace BrokenComparisons
// Keeps as many characters as its capacity, leaving no room it is sure of.
namespace FullCapacityStringBuffer
{
template <u32 uLength> class Kelto_StringBuffer : public ::Kelto_StringBuffer<uLength + 1>
{
    typedef ::Kelto_StringBuffer<uLength + 1> Base;

public:
    Kelto_StringBuffer() = default;
    Kelto_StringBuffer(const char* pcText) : Base(pcText) {}
    using Base::operator=;
    u32 GetMaxLength() const { return uLength; }
    Kelto_StringBuffer operator+(const char* pcText) const
    {
        Kelto_StringBuffer xResult(*this);
        xResult += pcText;
        return xResult;
    }
};
#include "kelto/independent/unittest/kelto_unittest_stringbuffer.inl"
} // namespace FullCapacityStringBuffer

TEST(KeltoUnitTestFaults, BuiltInTestsReportBrokenVariants)
{
    Kelto_UnitTestRegistry xRegistry;
    LsbFirstPacking::Kelto_UnitTest_BitPacker_GeneralTests xLsbFirstPacker(xRegistry);
    LsbFirstPacking::Kelto_UnitTest_BitUnpacker_GeneralTests xLsbFirstUnpacker(xRegistry);
    RoomForBitsOffByOne::Kelto_UnitTest_BitPacker_GeneralTests xRoomForBits(xRegistry);
    UnbalancedTree::Kelto_UnitTest_TemplateTree_GeneralTests xUnbalancedTree(xRegistry);
    UnbalancedTree::Kelto_UnitTest_TemplateTreeCompFunc_GeneralTests xUnbalancedTreeCompFunc(xRegistry);
    Accepts128::Kelto_UnitTest_StringUtil_GeneralTests xAccepts128(xRegistry);
    SignedMin::Kelto_UnitTest_SixtyFourBit_Min_Max_Tests xSignedMin(xRegistry);
    SignedMin::Kelto_UnitTest_SixtyFourBit_ClampToRange xSignedMinClamp(xRegistry);
    ByteWideXor::Kelto_UnitTest_FixedArray_GeneralTests xByteWideXor(xRegistry);
    ShrinkKeepsCount::Kelto_UnitTest_HeapArray_GeneralTests xShrinkKeepsCount(xRegistry);
    RoundHalfToEven::Kelto_UnitTest_Maths_Round xRoundHalfToEven(xRegistry);
    SignOneAtZero::Kelto_UnitTest_Maths_Sign xSignOneAtZero(xRegistry);
    TruncatingNear::Kelto_UnitTest_FloatingPointEnvironment_RoundingMode xTruncatingNear(xRegistry);
    BrokenComparisons::Kelto_UnitTest_Quicksort_SortAndSearch xSignedUnsignedCompare(xRegistry);
    BrokenComparisons::Kelto_UnitTest_QuicksortStrings_SortAndSearch xCaseBlindStrings(xRegistry);
    FullCapacityStringBuffer::Kelto_UnitTest_StringBuffer_GeneralTests xFullCapacity(xRegistry);

    const Kelto_TestReportCase axCases[] = {
        {&xLsbFirstPacker, "\"pData[0] == (uTestNum << (uByteLength - uTestLength))\""},
        {&xLsbFirstPacker, "\"(uResult & iTemp) == uTestNums[i]\""},
        {&xLsbFirstUnpacker, "\"uUnpackedInt == 200\""},
        {&xLsbFirstUnpacker, "\"uUnpackedInt == xBlock.pxFields[i].uTestNum\""},
        {&xRoomForBits, "\"!xBitPackerTwoBytes.RoomForBits(17)\""},
        {&xRoomForBits, "\"!xBitPackerTwoBytes.RoomForBits((16 - uTestLength) + 1)\""},
        {&xUnbalancedTree,
         "Binary-tree is very unbalanced (m_iNumberOfNodes = 10, iDepth = 10, iNumNodesLog2 = 4)"},
        {&xUnbalancedTreeCompFunc, "Binary-tree is very unbalanced"},
        {&xAccepts128, "\"Kelto_StringUtil::GetIntegralValue< signed char >( acTestBuffer, &cTest, false ) == false\""},
        {&xAccepts128, "\"expected 0 but was: -128\""},
        {&xSignedMin, "\"0ULL == Kelto_Maths::Min( 0ULL, (0ULL - 1) )\""},
        {&xByteWideXor, "\"expected 1 but was: false\""},
        {&xShrinkKeepsCount, "\"expected 2 but was: 4\""},
        {&xRoundHalfToEven, "\"1.0f == Kelto_Maths::Round( 0.5f )\""},
        {&xRoundHalfToEven, "\"3.0f == Kelto_Maths::Round( 2.5f )\""},
        {&xSignOneAtZero, "\"expected 0.000000 [0x00000000] but was: 1.000000 [0x3f800000]\""},
        {&xSignOneAtZero, "\"expected 0 but was: 1\""},
        {&xTruncatingNear, "\"expected 1 but was: 0\""},
        {&xTruncatingNear, "\"expected -2 but was: -1\""},
        {&xSignedUnsignedCompare, "\"expected 0x00000000 but was: 0x80000000\""},
        {&xCaseBlindStrings, "\"!stricmp(aszStrings1[u], aszSortedStrings1[u])\""},
        {&xFullCapacity, "\"( xTest16 == \"123456789012345\" )\""},
        {&xFullCapacity, "\"( xString16 == \"j=10 Yusk=15 Pe\" )\""},
    };
    Kelto_TestExpectReports(axCases);

    // The clamp goes through the program's own Min: a broken Min named only
    // inside the test's namespace changes nothing there.
    EXPECT_TRUE(Kelto_TestRunUnitTest(xSignedMinClamp).Passed());
}
