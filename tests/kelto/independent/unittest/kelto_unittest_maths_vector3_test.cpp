// The aligned 3-vector suite: registered whole and in its order, passing; its
// load and store checks on buffers that end where the floats end; the lane
// index of the element access; and broken variants that its checks catch.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_compressedvector3.h"
#include "kelto/independent/core/maths/kelto_halffloat.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_unittest.h"
#include "support/kelto_test_unittestsuite.h"

// The suite as the program has it, on buffers of exactly six floats.
namespace ExactBuffers
{
KELTO_TEST_EXACT_BUFFERS
#include "kelto/independent/unittest/kelto_unittest_maths_vector3.inl"
} // namespace ExactBuffers

// The unaligned store writes all four lanes: one float past the three.
namespace FourFloatStore
{
KELTO_TEST_EXACT_BUFFERS
class Kelto_AVector3 : public ::Kelto_AVector3
{
public:
    using ::Kelto_AVector3::Kelto_AVector3;
    Kelto_AVector3() = default;
    Kelto_AVector3(const ::Kelto_AVector3& v) : ::Kelto_AVector3(v) {}
    void StoreUnaligned(float* pfDest) const { _mm_storeu_ps(pfDest, Load()); }
};
#include "kelto/independent/unittest/kelto_unittest_maths_vector3.inl"
} // namespace FourFloatStore

// Packing cuts toward zero instead of rounding to the nearest step.
namespace TruncatingPacking
{
template <class LAYOUT> class Kelto_CompressedVector3 : public ::Kelto_CompressedVector3<LAYOUT>
{
public:
    // Each input moved to the step that truncation gives, which the real
    // packing then keeps.
    Kelto_CompressedVector3(float fX, float fY, float fZ)
        : ::Kelto_CompressedVector3<LAYOUT>(Truncated(fX, 0), Truncated(fY, 1), Truncated(fZ, 2))
    {
    }

private:
    static float Truncated(float fValue, u32 uComponent)
    {
        const u32 uWidth = LAYOUT::kauWidth[uComponent];
        const float fScale = static_cast<float>(LAYOUT::kbSigned ? (1u << (uWidth - 1)) - 1u : (1u << uWidth) - 1u);
        const float fLow = LAYOUT::kbSigned ? -1.0f : 0.0f;
        const float fUnit = Kelto_Maths::ClampToRange(fValue / LAYOUT::kfRange, fLow, 1.0f);
        return std::trunc(fUnit * fScale) / fScale * LAYOUT::kfRange;
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_vector3.inl"
} // namespace TruncatingPacking

TEST(KeltoUnitTestMathsVector3, SuiteRegistersWholeInItsOrderAndPasses)
{
    const std::vector<std::string> asWalk = Kelto_TestSuiteWalk([](const std::string& sName) {
        return sName.rfind("Kelto_AVector3: ", 0) == 0 || sName.rfind("Kelto_AMatrix3x3: ", 0) == 0 ||
               sName.rfind("Kelto_CompressedVector3: ", 0) == 0 ||
               sName == "Kelto_Quat: RotateVectorAligned" || sName == "Kelto_Quat: FromRotationAligned";
    });
    ASSERT_EQ(asWalk.size(), 47u);
    EXPECT_EQ(asWalk.front(), "Kelto_CompressedVector3: CompressionAndExtraction");
    EXPECT_EQ(asWalk[1], "Kelto_Quat: FromRotationAligned");
    EXPECT_EQ(asWalk[3], "Kelto_AMatrix3x3: Inquality");
    EXPECT_EQ(asWalk[16], "Kelto_AVector3: Select");
    EXPECT_EQ(asWalk.back(), "Kelto_AVector3: Constructors");

    for (const std::string& sName : asWalk)
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(sName.c_str());
        EXPECT_TRUE(xRun.Passed()) << sName << ":\n" << xRun.sOutput;
    }
}

TEST(KeltoUnitTestMathsVector3, LoadAndStorePassOnBuffersOfExactlySixFloats)
{
    Kelto_UnitTestRegistry xRegistry;
    ExactBuffers::Kelto_UnitTest_AVector3_LoadAndStore xLoadAndStore(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xLoadAndStore);
    EXPECT_TRUE(xRun.Passed()) << xRun.sOutput;
}

// Each load and store reads or writes three floats at the start of a buffer
// of exactly six floats (a 16-byte boundary) and at its element 3 (12 bytes
// on, ending at the buffer's end), and touches nothing else.
TEST(KeltoUnitTestMathsVector3, LoadsAndStoresTouchExactlyThreeFloats)
{
    constexpr float kfUntouched = -99.0f;
    enum Operation
    {
        LOAD_ALIGNED,
        LOAD_UNALIGNED,
        STORE_ALIGNED,
        STORE_UNALIGNED,
    };
    const struct
    {
        Operation eOperation;
        int iFirst;
    } axCases[] = {
        {LOAD_ALIGNED, 0}, {LOAD_UNALIGNED, 0}, {LOAD_UNALIGNED, 3},
        {STORE_ALIGNED, 0}, {STORE_UNALIGNED, 0}, {STORE_UNALIGNED, 3},
    };
    const ::Kelto_AVector3 xValues(7.0f, 8.0f, 9.0f);
    for (const auto& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "operation " << xCase.eOperation << " at element " << xCase.iFirst);
        float* pfBuffer = static_cast<float*>(Kelto_TestExactAllocate(6 * sizeof(float)));
        ASSERT_NE(pfBuffer, nullptr);
        for (int i = 0; i < 6; ++i)
            pfBuffer[i] = kfUntouched;
        float* pfAt = pfBuffer + xCase.iFirst;
        ::Kelto_AVector3 xVector(1.0f, 1.0f, 1.0f);
        xVector.w = 5.0f;
        switch (xCase.eOperation)
        {
        case LOAD_ALIGNED:
        case LOAD_UNALIGNED:
            pfAt[0] = 7.0f;
            pfAt[1] = 8.0f;
            pfAt[2] = 9.0f;
            if (xCase.eOperation == LOAD_ALIGNED)
                xVector.LoadAligned(pfAt);
            else
                xVector.LoadUnaligned(pfAt);
            EXPECT_TRUE(xVector == xValues);
            EXPECT_EQ(xVector.w, 0.0f);
            break;
        case STORE_ALIGNED:
        case STORE_UNALIGNED:
            xVector = xValues;
            xVector.w = 5.0f;
            if (xCase.eOperation == STORE_ALIGNED)
                xVector.StoreAligned(pfAt);
            else
                xVector.StoreUnaligned(pfAt);
            EXPECT_EQ(pfAt[0], 7.0f);
            EXPECT_EQ(pfAt[1], 8.0f);
            EXPECT_EQ(pfAt[2], 9.0f);
            break;
        }
        for (int i = 0; i < 6; ++i)
        {
            if (i < xCase.iFirst || i >= xCase.iFirst + 3)
            {
                EXPECT_EQ(pfBuffer[i], kfUntouched) << "element " << i;
            }
        }
        std::free(pfBuffer);
    }

    // Halves: three 2-byte values at the start and at the end of six.
    for (int iFirst : {0, 3})
    {
        Kelto_Half axHalves[6];
        for (Kelto_Half& xHalf : axHalves)
            xHalf.SetBits(0xABCD);
        xValues.StoreHalves(&axHalves[iFirst]);
        for (int i = 0; i < 6; ++i)
        {
            const bool bWritten = i >= iFirst && i < iFirst + 3;
            EXPECT_EQ(axHalves[i].GetBits(), bWritten ? Kelto_Half(7.0f + static_cast<float>(i - iFirst)).GetBits()
                                                      : 0xABCD)
                << "half " << i;
        }
    }
}

// A lane index outside 0 to 2 is reported and taken as the nearest lane; the
// vectors on either side and the fourth lane keep their values.
TEST(KeltoUnitTestMathsVector3, ElementAccessOutsideTheLanesIsReportedAndClamped)
{
    const struct
    {
        int iIndex;
        int iLane;
    } axCases[] = {{-1, 0}, {INT_MIN, 0}, {3, 2}, {4, 2}, {7, 2}, {INT_MAX, 2}};
    for (const auto& xCase : axCases)
    {
        SCOPED_TRACE(testing::Message() << "index " << xCase.iIndex);
        ::Kelto_AVector3 axVectors[3] = {{11.0f, 12.0f, 13.0f}, {1.0f, 2.0f, 3.0f}, {21.0f, 22.0f, 23.0f}};
        Kelto_TestAssertCapture xCapture;
        axVectors[1].SetElement(xCase.iIndex, 9.0f);
        EXPECT_EQ(xCapture.Count("Invalid lane index passed to Kelto_AVector3::SetElement"), 1u);
        float afExpected[3] = {1.0f, 2.0f, 3.0f};
        afExpected[xCase.iLane] = 9.0f;
        EXPECT_TRUE(axVectors[1] == ::Kelto_AVector3(afExpected[0], afExpected[1], afExpected[2]));
        EXPECT_EQ(axVectors[1].w, 0.0f);
        EXPECT_TRUE(axVectors[0] == ::Kelto_AVector3(11.0f, 12.0f, 13.0f));
        EXPECT_EQ(axVectors[0].w, 0.0f);
        EXPECT_TRUE(axVectors[2] == ::Kelto_AVector3(21.0f, 22.0f, 23.0f));
        EXPECT_EQ(axVectors[2].w, 0.0f);

        EXPECT_EQ(axVectors[2].GetElement(xCase.iIndex), 21.0f + static_cast<float>(xCase.iLane));
        EXPECT_EQ(xCapture.Count("Invalid lane index passed to Kelto_AVector3::GetElement"), 1u);
    }

    // In range: no report.
    Kelto_TestAssertCapture xCapture;
    ::Kelto_AVector3 xVector(1.0f, 2.0f, 3.0f);
    for (int i = 0; i < 3; ++i)
    {
        xVector.SetElement(i, xVector.GetElement(i) * 10.0f);
    }
    EXPECT_TRUE(xVector == ::Kelto_AVector3(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(xCapture.Count(), 0u);
}

// Conventions the suite pins, on values beyond its own: NaN lanes, equality
// that ignores the fourth lanes, and clamping in the packed layouts.
TEST(KeltoUnitTestMathsVector3, NaNLanesFourthLanesAndClampedPacking)
{
    const float fNaN = std::nanf("");
    const ::Kelto_AVector3 xVec123(1.0f, 2.0f, 3.0f);
    const ::Kelto_AVector3 xWithNaN(1.0f, fNaN, 3.0f);
    // A vector is <= and >= itself, never < or >.
    EXPECT_TRUE(xVec123 <= xVec123 && xVec123 >= xVec123);
    EXPECT_FALSE(xVec123 < xVec123 || xVec123 > xVec123);

    EXPECT_FALSE(xWithNaN == xVec123);
    EXPECT_TRUE(xWithNaN != xVec123);
    EXPECT_FALSE(xWithNaN == xWithNaN);
    EXPECT_FALSE(xWithNaN < ::Kelto_AVector3(9.0f, 9.0f, 9.0f));
    EXPECT_FALSE(xWithNaN <= xWithNaN);
    EXPECT_FALSE(xWithNaN > ::Kelto_AVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(xWithNaN >= xWithNaN);

    // NaN in y: only "not equal" takes t's lane there.
    const ::Kelto_AVector3 xT(4.0f, 5.0f, 6.0f);
    const ::Kelto_AVector3 xF(7.0f, 8.0f, 9.0f);
    ::Kelto_AVector3 xSelected;
    xSelected.SelectNotEqual(xWithNaN, xVec123, xT, xF);
    EXPECT_TRUE(xSelected == ::Kelto_AVector3(7.0f, 5.0f, 9.0f));
    xSelected.SelectEqual(xWithNaN, xVec123, xT, xF);
    EXPECT_TRUE(xSelected == ::Kelto_AVector3(4.0f, 8.0f, 6.0f));
    xSelected.SelectGreaterEqual(xWithNaN, xVec123, xT, xF);
    EXPECT_TRUE(xSelected == ::Kelto_AVector3(4.0f, 8.0f, 6.0f));
    // The destination may be an operand.
    xSelected = xT;
    xSelected.SelectLess(xVec123, ::Kelto_AVector3(2.0f, 2.0f, 2.0f), xSelected, xF);
    EXPECT_TRUE(xSelected == ::Kelto_AVector3(4.0f, 8.0f, 9.0f));

    ::Kelto_AMatrix3x3 xA(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f);
    ::Kelto_AMatrix3x3 xB(xA);
    xB.m_axColumns[0].w = 1.0f;
    xB.m_axColumns[2].w = -3.0f;
    EXPECT_TRUE(xA == xB);
    EXPECT_FALSE(xA != xB);
    xB.m_axColumns[2].z = fNaN;
    EXPECT_FALSE(xB == xB);
    EXPECT_TRUE(xB != xB);

    // Beyond the range: the end of the range; below an unsigned field: 0.
    const struct
    {
        u32 uPacked;
        u32 uExpected;
    } axPacked[] = {
        {::Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Signed111110>(0.0f, -0.5f, 2.0f).GetPackedValue(),
         0x7FF00000u},
        {::Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Signed111110>(0.0f, -7.0f, 1.0f).GetPackedValue(),
         ::Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Signed111110>(0.0f, -1.0f, 1.0f).GetPackedValue()},
        {::Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Unsigned888>(-0.3f, 0.25f, 0.5f).GetPackedValue(),
         0x80400000u},
        {::Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Unsigned888>(1.0f, 7.0f, 1.0f).GetPackedValue(),
         0xFFFFFF00u},
    };
    for (const auto& xCase : axPacked)
        EXPECT_EQ(xCase.uPacked, xCase.uExpected);

    // Below -R packs as -Q, never as the field's -2^(n-1).
    EXPECT_EQ(::Kelto_CompressedVector3<Kelto_CompressedVector3Layout_Signed888Range32>(-40.0f, 0.0f, 0.0f)
                  .GetPackedValue(),
              0x81u);
}

TEST(KeltoUnitTestMathsVector3, BrokenVariantsReportTheirFaults)
{
    Kelto_UnitTestRegistry xRegistry;
    TruncatingPacking::Kelto_UnitTest_CompressedVector3_CompressionAndExtraction xTruncating(xRegistry);
    const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(xTruncating);
    EXPECT_TRUE(xRun.Reports("\"expected 0x80402000 but was: 0x7F3F1F00\"")) << xRun.sOutput;
}

#if defined(__SANITIZE_ADDRESS__)
TEST(KeltoUnitTestMathsVector3DeathTest, FourFloatUnalignedStoreIsCaughtByTheAddressSanitizer)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same test with three-float stores runs clean on the same buffers.
    Kelto_UnitTestRegistry xRegistry;
    FourFloatStore::Kelto_UnitTest_AVector3_LoadAndStore xFourFloatStore(xRegistry);
    EXPECT_DEATH(Kelto_TestRunUnitTest(xFourFloatStore), "WRITE of size 16.*0 bytes to the right of 24-byte region");
}
#endif
