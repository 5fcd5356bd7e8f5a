// The aligned 4-vector suite: registered whole and in its order, passing; its
// load and store checks on buffers that end where the floats end; the index
// checks of the element access; the conventions it pins; and broken variants
// that its checks catch.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_halffloat.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_unittest.h"
#include "support/kelto_test_unittestsuite.h"

// The suite as the program has it, on buffers of exactly 7 and 19 floats.
namespace ExactBuffers4
{
// The macro has to stand ahead of the include, because the suite's text is compiled inside this
// namespace and picks up the names declared before it.
KELTO_TEST_EXACT_BUFFERS
#include "kelto/independent/unittest/kelto_unittest_maths_vector4.inl"
} // namespace ExactBuffers4

// v * M sums the columns of M weighted by v (Mᵀ·v) instead of the rows.
namespace ColumnSumTransform
{
// Inside this namespace the plain name Kelto_AVector4 now means this class, so the included suite
// uses it without any change to its text. The real class stays reachable as ::Kelto_AVector4.
class Kelto_AVector4 : public ::Kelto_AVector4
{
public:
    using ::Kelto_AVector4::Kelto_AVector4;
    using ::Kelto_AVector4::operator*;
    // The converting constructor below suppresses the implicit default constructor, and inherited
    // constructors do not include one, so it has to be asked for.
    Kelto_AVector4() = default;
    // Inherited operators return the global type; this conversion lets the suite store such
    // results in variables of the derived type.
    Kelto_AVector4(const ::Kelto_AVector4& v) : ::Kelto_AVector4(v) {}
    // Declaring any operator* here hides the base's overloads, so the using-declaration above
    // brings them back; for a matrix argument this one still wins over the base's. With the matrix
    // 1 to 16 in row order and a vector of ones it gives (28, 32, 36, 40), the column sums, where
    // the real operator gives (10, 26, 42, 58).
    Kelto_AVector4 operator*(const ::Kelto_AMatrix4x4& m) const
    {
        ::Kelto_AMatrix4x4 xT;
        m.GetTranspose(xT);
        // The matrix-times-vector product of the global types does the work, so this operator is
        // not entered again.
        return xT * static_cast<const ::Kelto_AVector4&>(*this);
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_vector4.inl"
} // namespace ColumnSumTransform

// The by-value product A * B gives A·B, so B is applied first.
namespace ProductInAlgebraOrder
{
// This takes the place of the real matrix by name lookup, as the vector does in the namespace
// above; only the by-value product differs.
class Kelto_AMatrix4x4 : public ::Kelto_AMatrix4x4
{
public:
    using ::Kelto_AMatrix4x4::Kelto_AMatrix4x4;
    using ::Kelto_AMatrix4x4::operator*;
    Kelto_AMatrix4x4() = default;
    // Needed because the product below is built as a global matrix and returned as the derived
    // type.
    Kelto_AMatrix4x4(const ::Kelto_AMatrix4x4& m) : ::Kelto_AMatrix4x4(m) {}
    Kelto_AMatrix4x4 operator*(const ::Kelto_AMatrix4x4& b) const
    {
        ::Kelto_AMatrix4x4 xOut;
        // Multiply is the base's own and gives this·b. The real by-value product applies its left
        // operand first: a translation by y = 1 times a half turn about z takes the origin to y =
        // -1. Here the turn comes first and leaves the origin in place, so the result is y = 1.
        Multiply(b, xOut);
        return xOut;
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_vector4.inl"
} // namespace ProductInAlgebraOrder

// The row-order unaligned store writes a fifth column: twenty floats.
namespace TwentyFloatStore
{
// The overrun shows only if the buffer ends exactly at the last float the suite may write, so this
// variant needs the exact buffers too.
KELTO_TEST_EXACT_BUFFERS
class Kelto_AMatrix4x4 : public ::Kelto_AMatrix4x4
{
public:
    using ::Kelto_AMatrix4x4::Kelto_AMatrix4x4;
    Kelto_AMatrix4x4() = default;
    Kelto_AMatrix4x4(const ::Kelto_AMatrix4x4& m) : ::Kelto_AMatrix4x4(m) {}
    // This hides the base's function rather than overriding it, so it takes effect only in calls
    // made through the derived type, which is what the suite's text names here.
    void StoreUnaligned(float* pfDest) const
    {
        ::Kelto_AMatrix4x4::StoreUnaligned(pfDest);
        // Only the place of this write matters, not its values. For a store at float 3 of a
        // 19-float buffer it covers floats 19 to 22, the first of them directly behind the end.
        GetRow(3).StoreUnaligned(pfDest + 16);
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths_vector4.inl"
} // namespace TwentyFloatStore

TEST(KeltoUnitTestMathsVector4, SuiteRegistersWholeInItsOrderAndPasses)
{
    // The predicate picks the suite's names, and the walk's order is what the indices below refer
    // to.
    const std::vector<std::string> asWalk = Kelto_TestSuiteWalk([](const std::string& sName) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test
        // and a name that holds the text further on is not taken.
        return sName.rfind("Kelto_AVector4: ", 0) == 0 || sName.rfind("Kelto_AMatrix4x4: ", 0) == 0;
    });
    // A fatal check, since the fixed indices below would read past the end of a shorter list. A
    // test added to or removed from the suite changes this count and may shift the indices.
    ASSERT_EQ(asWalk.size(), 59u);
    EXPECT_EQ(asWalk.front(), "Kelto_AMatrix4x4: Projection");
    EXPECT_EQ(asWalk[1], "Kelto_AMatrix4x4: LoadAndStore");
    // Entries 25 and 26 pin the border between the matrix tests and the vector tests.
    EXPECT_EQ(asWalk[25], "Kelto_AMatrix4x4: Constructors");
    EXPECT_EQ(asWalk[26], "Kelto_AVector4: Equality");
    EXPECT_EQ(asWalk[33], "Kelto_AVector4: Select");
    EXPECT_EQ(asWalk[34], "Kelto_AVector4: SetElement");
    EXPECT_EQ(asWalk.back(), "Kelto_AVector4: LoadAndStore");

    // Each test runs by its name and a failure does not end the loop, so one run shows all failing
    // tests with their output.
    for (const std::string& sName : asWalk)
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(sName.c_str());
        EXPECT_TRUE(xRun.Passed()) << sName << ":\n" << xRun.sOutput;
    }
}

TEST(KeltoUnitTestMathsVector4, LoadAndStorePassOnBuffersOfExactlySevenAndNineteenFloats)
{
    // Declared before the test objects that are constructed with it, so it is destroyed after
    // them.
    Kelto_UnitTestRegistry xRegistry;
    ExactBuffers4::Kelto_UnitTest_AVector4_LoadAndStore xVector(xRegistry);
    ExactBuffers4::Kelto_UnitTest_AMatrix4x4_LoadAndStore xMatrix(xRegistry);
    // The two tests have different types; without the casts to the common base the braced list
    // would have no single element type.
    for (Kelto_UnitTest* pxTest : {static_cast<Kelto_UnitTest*>(&xVector), static_cast<Kelto_UnitTest*>(&xMatrix)})
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(*pxTest);
        EXPECT_TRUE(xRun.Passed()) << pxTest->GetName().GetString() << ":\n" << xRun.sOutput;
    }
}

// Each load and store moves its floats at the start of a buffer (a 16-byte
// boundary) and at its float 3 (ending at the buffer's end), in the order it
// names, and touches nothing else.
TEST(KeltoUnitTestMathsVector4, LoadsAndStoresTouchExactlyTheirFloats)
{
    // No element of the vector or matrix below has this value, so a float that was skipped cannot
    // pass for a written one, nor the reverse.
    constexpr float kfUntouched = -99.0f;
    // The order counts: the vector operations must stay ahead of MATRIX_LOAD_ALIGNED, because the
    // loop tells the two kinds apart by comparing with it.
    enum Operation
    {
        VECTOR_LOAD_ALIGNED,
        VECTOR_LOAD_UNALIGNED,
        VECTOR_STORE_ALIGNED,
        VECTOR_STORE_UNALIGNED,
        MATRIX_LOAD_ALIGNED,
        MATRIX_LOAD_UNALIGNED,
        MATRIX_LOAD_ALIGNED_TRANSPOSED,
        MATRIX_LOAD_UNALIGNED_TRANSPOSED,
        MATRIX_STORE_ALIGNED,
        MATRIX_STORE_UNALIGNED,
        MATRIX_STORE_ALIGNED_TRANSPOSED,
        MATRIX_STORE_UNALIGNED_TRANSPOSED,
    };
    // Aligned operations start at float 0. The unaligned ones start at float 3, 12 bytes past a
    // 16-byte boundary, where an aligned SSE move would fault.
    const struct
    {
        Operation eOperation;
        int iFirst;
    } axCases[] = {
        {VECTOR_LOAD_ALIGNED, 0},           {VECTOR_LOAD_UNALIGNED, 3},           {VECTOR_STORE_ALIGNED, 0},
        {VECTOR_STORE_UNALIGNED, 3},        {MATRIX_LOAD_ALIGNED, 0},             {MATRIX_LOAD_UNALIGNED, 3},
        {MATRIX_LOAD_ALIGNED_TRANSPOSED, 0}, {MATRIX_LOAD_UNALIGNED_TRANSPOSED, 3}, {MATRIX_STORE_ALIGNED, 0},
        {MATRIX_STORE_UNALIGNED, 3},        {MATRIX_STORE_ALIGNED_TRANSPOSED, 0}, {MATRIX_STORE_UNALIGNED_TRANSPOSED, 3},
    };
    // Element (r, c) is 10r + c + 1: row order puts it at float 4r + c, column order at 4c + r.
    const ::Kelto_AMatrix4x4 xMatrix(1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24, 31, 32, 33, 34);
    // The four lanes all differ, so a swapped or repeated lane shows.
    const ::Kelto_AVector4 xVector(7.0f, 8.0f, 9.0f, 10.0f);
    for (const auto& xCase : axCases)
    {
        // The operation prints as its number in the enum, counted from 0: "operation 5" is
        // MATRIX_LOAD_UNALIGNED.
        SCOPED_TRACE(testing::Message() << "operation " << xCase.eOperation << " at float " << xCase.iFirst);
        const bool bMatrix = xCase.eOperation >= MATRIX_LOAD_ALIGNED;
        const bool bTransposed = xCase.eOperation == MATRIX_LOAD_ALIGNED_TRANSPOSED ||
                                 xCase.eOperation == MATRIX_LOAD_UNALIGNED_TRANSPOSED ||
                                 xCase.eOperation == MATRIX_STORE_ALIGNED_TRANSPOSED ||
                                 xCase.eOperation == MATRIX_STORE_UNALIGNED_TRANSPOSED;
        const int iCount = bMatrix ? 16 : 4;
        // The three extra floats lie behind the data for a start at 0 and in front of it for a
        // start at 3. That makes 7 floats (28 bytes) for a vector and 19 (76 bytes) for a matrix.
        const int iSize = iCount + 3;
        float* pfBuffer = static_cast<float*>(Kelto_TestExactAllocate(static_cast<std::size_t>(iSize) * sizeof(float)));
        ASSERT_NE(pfBuffer, nullptr);
        // Filling the whole buffer first lets the final loop detect a write on either side of the
        // operation's floats.
        for (int i = 0; i < iSize; ++i)
            pfBuffer[i] = kfUntouched;
        float* pfAt = pfBuffer + xCase.iFirst;
        // The float each position holds in the order the operation names.
        auto Expected = [&](int i) {
            // The argument counts from the operation's first float, not from the start of the
            // buffer.
            if (!bMatrix)
                return xVector.GetElement(static_cast<unsigned>(i));
            // Position 6 in row order is row 1, column 2, which holds 13; in transposed order it
            // is row 2, column 1, which holds 22.
            const int iRow = bTransposed ? i % 4 : i / 4;
            const int iCol = bTransposed ? i / 4 : i % 4;
            return xMatrix.GetElement(static_cast<unsigned>(iRow), static_cast<unsigned>(iCol));
        };
        switch (xCase.eOperation)
        {
        case VECTOR_LOAD_ALIGNED:
        case VECTOR_LOAD_UNALIGNED:
        {
            // The source is laid out by the same function that the final loop compares with, so
            // that loop also shows whether a load altered its source.
            for (int i = 0; i < 4; ++i)
                pfAt[i] = Expected(i);
            ::Kelto_AVector4 xLoaded(1.0f, 1.0f, 1.0f, 1.0f);
            if (xCase.eOperation == VECTOR_LOAD_ALIGNED)
                xLoaded.LoadAligned(pfAt);
            else
                xLoaded.LoadUnaligned(pfAt);
            // The vector began as four ones, which match no lane of the expected value, so a load
            // that does nothing fails here.
            EXPECT_TRUE(xLoaded == xVector);
            break;
        }
        // The stores have no check of their own in the switch; the loop after it compares the
        // whole buffer.
        case VECTOR_STORE_ALIGNED:
            xVector.StoreAligned(pfAt);
            break;
        case VECTOR_STORE_UNALIGNED:
            xVector.StoreUnaligned(pfAt);
            break;
        case MATRIX_LOAD_ALIGNED:
        case MATRIX_LOAD_UNALIGNED:
        case MATRIX_LOAD_ALIGNED_TRANSPOSED:
        case MATRIX_LOAD_UNALIGNED_TRANSPOSED:
        {
            // The floats are written in the order the operation names, so all four loads must
            // arrive at the same matrix. A load that mixed up the orders would give the transpose,
            // with 11 instead of 2 in row 0, column 1.
            for (int i = 0; i < 16; ++i)
                pfAt[i] = Expected(i);
            ::Kelto_AMatrix4x4 xLoaded(Kelto_Maths::IdentityAMatrix4x4);
            if (xCase.eOperation == MATRIX_LOAD_ALIGNED)
                xLoaded.LoadAligned(pfAt);
            else if (xCase.eOperation == MATRIX_LOAD_UNALIGNED)
                xLoaded.LoadUnaligned(pfAt);
            else if (xCase.eOperation == MATRIX_LOAD_ALIGNED_TRANSPOSED)
                xLoaded.LoadAlignedTransposed(pfAt);
            else
                xLoaded.LoadUnalignedTransposed(pfAt);
            EXPECT_TRUE(xLoaded == xMatrix);
            break;
        }
        case MATRIX_STORE_ALIGNED:
            xMatrix.StoreAligned(pfAt);
            break;
        case MATRIX_STORE_UNALIGNED:
            xMatrix.StoreUnaligned(pfAt);
            break;
        case MATRIX_STORE_ALIGNED_TRANSPOSED:
            xMatrix.StoreAlignedTransposed(pfAt);
            break;
        case MATRIX_STORE_UNALIGNED_TRANSPOSED:
            xMatrix.StoreUnalignedTransposed(pfAt);
            break;
        }
        for (int i = 0; i < iSize; ++i)
        {
            const bool bInside = i >= xCase.iFirst && i < xCase.iFirst + iCount;
            // For a matrix at float 3, floats 3 to 18 are inside and float 3 is compared with
            // position 0; floats 0 to 2 must still hold the filler.
            EXPECT_EQ(pfBuffer[i], bInside ? Expected(i - xCase.iFirst) : kfUntouched) << "float " << i;
        }
        // The exact allocation is released with std::free, so the allocating helper must keep
        // returning memory that free accepts. The checks since the allocation are non-fatal, so a
        // failed one still reaches this line.
        std::free(pfBuffer);
    }

    // Halves: four 2-byte values at the start and at the end of eight.
    for (int iFirst : {0, 4})
    {
        Kelto_Half axHalves[8];
        for (Kelto_Half& xHalf : axHalves)
            xHalf.SetBits(0xABCD);
        // Starting at half 4, the store has to end at the array's last half.
        xVector.StoreHalves(&axHalves[iFirst]);
        for (int i = 0; i < 8; ++i)
        {
            const bool bWritten = i >= iFirst && i < iFirst + 4;
            // Compared as bits, so the conversion must match exactly: with a start of 4, half 5
            // must hold 8.0. The filler has the sign bit set and so cannot equal the bits of 7 to
            // 10.
            EXPECT_EQ(axHalves[i].GetBits(), bWritten ? Kelto_Half(7.0f + static_cast<float>(i - iFirst)).GetBits()
                                                      : 0xABCD)
                << "half " << i;
        }
    }
}

// A lane index above 3 is reported and taken as w; the vectors on either side
// keep their values. The matrix's element, column and row indices likewise
// stay inside the matrix after their report.
TEST(KeltoUnitTestMathsVector4, IndicesOutsideTheLanesAreReportedAndClamped)
{
    // 4 is the first index past the lanes. The last two turn negative when taken as signed, so a
    // signed upper-bound check would let them through; masking with 3 would turn 4 into lane 0
    // instead of w.
    for (unsigned uIndex : {4u, 7u, 0x80000000u, UINT_MAX})
    {
        SCOPED_TRACE(testing::Message() << "index " << uIndex);
        ::Kelto_AVector4 axVectors[3] = {{11.0f, 12.0f, 13.0f, 14.0f}, {1.0f, 2.0f, 3.0f, 4.0f},
                                         {21.0f, 22.0f, 23.0f, 24.0f}};
        // A new capture for each index, so the counts of 1 below refer to this index alone.
        Kelto_TestAssertCapture xCapture;
        // Only the middle vector of the array is written, so a write outside it would land in a
        // neighbour that is checked below.
        axVectors[1].SetElement(uIndex, 9.0f);
        EXPECT_EQ(xCapture.Count("Invalid lane index passed to Kelto_AVector4::SetElement"), 1u);
        EXPECT_TRUE(axVectors[1] == ::Kelto_AVector4(1.0f, 2.0f, 3.0f, 9.0f));
        EXPECT_TRUE(axVectors[0] == ::Kelto_AVector4(11.0f, 12.0f, 13.0f, 14.0f));
        EXPECT_TRUE(axVectors[2] == ::Kelto_AVector4(21.0f, 22.0f, 23.0f, 24.0f));
        EXPECT_EQ(axVectors[2].GetElement(uIndex), 24.0f);
        EXPECT_EQ(xCapture.Count("Invalid lane index passed to Kelto_AVector4::GetElement"), 1u);

        ::Kelto_AMatrix4x4 axMatrices[3] = {Kelto_Maths::IdentityAMatrix4x4,
                                            {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                                            Kelto_Maths::IdentityAMatrix4x4};
        // The bad row becomes 3, so this replaces the 14 at (3, 1); the next call's bad column
        // becomes 3 and replaces the 12 at (2, 3). Each call has one bad index, hence one row
        // report and one column report.
        axMatrices[1].SetElement(uIndex, 1, -1.0f);
        axMatrices[1].SetElement(2, uIndex, -2.0f);
        EXPECT_TRUE(axMatrices[1] == ::Kelto_AMatrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -2, 13, -1, 15, 16));
        EXPECT_TRUE(axMatrices[0] == Kelto_Maths::IdentityAMatrix4x4);
        EXPECT_TRUE(axMatrices[2] == Kelto_Maths::IdentityAMatrix4x4);
        EXPECT_EQ(xCapture.Count("Invalid matrix row index passed to Kelto_AMatrix4x4::SetElement"), 1u);
        EXPECT_EQ(xCapture.Count("Invalid matrix column index passed to Kelto_AMatrix4x4::SetElement"), 1u);
        // Both indices are bad in this single call, so it must give a row report and a column
        // report, which the counts below look for.
        EXPECT_EQ(axMatrices[1].GetElement(uIndex, uIndex), 16.0f);
        // Column 3 and row 3 contain the -2 and the -1 written above, so the reads are seen to
        // clamp to the same places as the writes.
        EXPECT_TRUE(axMatrices[1].GetColumn(uIndex) == ::Kelto_AVector4(4, 8, -2, 16));
        EXPECT_TRUE(axMatrices[1].GetRow(uIndex) == ::Kelto_AVector4(13, -1, 15, 16));
        EXPECT_EQ(xCapture.Count("Invalid matrix row index passed to Kelto_AMatrix4x4::GetElement"), 1u);
        EXPECT_EQ(xCapture.Count("Invalid matrix column index passed to Kelto_AMatrix4x4::GetElement"), 1u);
        EXPECT_EQ(xCapture.Count("Invalid matrix column index passed to Kelto_AMatrix4x4::GetColumn"), 1u);
        EXPECT_EQ(xCapture.Count("Invalid matrix row index passed to Kelto_AMatrix4x4::GetRow"), 1u);
    }

    // In range: no report.
    Kelto_TestAssertCapture xCapture;
    ::Kelto_AVector4 xVector(1.0f, 2.0f, 3.0f, 4.0f);
    for (unsigned u = 0; u < 4; ++u)
        xVector.SetElement(u, xVector.GetElement(u) * 10.0f);
    EXPECT_TRUE(xVector == ::Kelto_AVector4(10.0f, 20.0f, 30.0f, 40.0f));
    EXPECT_EQ(xCapture.Count(), 0u);
}

// The matrix conventions the suite fixes, at tolerances tighter than its own.
TEST(KeltoUnitTestMathsVector4, MatrixConventions)
{
    const ::Kelto_AMatrix4x4 xMat1To16(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    ::Kelto_AMatrix4x4 xTrans;
    // Identity has to come first; set afterwards, it would wipe out the translation.
    xTrans.SetIdentity();
    xTrans.SetTranslation(::Kelto_AVector3(0.0f, 1.0f, 0.0f));
    ::Kelto_AMatrix4x4 xHalfTurn;
    // A half turn about z: x and y change sign and z stays.
    xHalfTurn.FromMatrix(Kelto_Matrix_3x3(-1, 0, 0, 0, -1, 0, 0, 0, 1));
    ::Kelto_AMatrix4x4 xInverse;
    ::Kelto_AMatrix4x4(1, 0, 0, 4, 0, 1, 0, 3, 0, 0, 1, 2, 0, 0, 0, 1).Inverse(xInverse);
    ::Kelto_AMatrix4x4 xPersp;
    // The angle is passed in radians. 1/tan(37.5°) is 1.30323, which appears negated at (1, 1) and
    // divided by 4/3 at (0, 0) as 0.97742. With 1000/999 = 1.001001 at (2, 2) and its negative at
    // (2, 3), z = 1 maps to depth 0 and z = 1000 to depth 1 after the division by w, which is z.
    xPersp.SetPerspectiveProjection(75.0f * Kelto_Maths::DegreesToRadians, 4.0f / 3.0f, 1.0f, 1000.0f);

    // M * M cannot reveal the order of a product, since both operands are the same; the two cases
    // with translation and turn do that. Its element (0, 0) is 1·1 + 2·5 + 3·9 + 4·13 = 90.
    const struct
    {
        const char* szWhat;
        float fActual;
        float fExpected;
        // A tolerance of 0 demands equality; only the perspective's rounded constants are given
        // some room.
        float fTolerance;
    } axCases[] = {
        {"element (2, 3)", xMat1To16.GetElement(2, 3), 12.0f, 0.0f},
        {"(1, 1, 1, 1) * M lane 0", (::Kelto_AVector4(1, 1, 1, 1) * xMat1To16).x, 10.0f, 0.0f},
        {"(1, 1, 1, 1) * M lane 3", (::Kelto_AVector4(1, 1, 1, 1) * xMat1To16).w, 58.0f, 0.0f},
        {"M * M column 0 lane 0", (xMat1To16 * xMat1To16).GetElement(0, 0), 90.0f, 0.0f},
        {"M * M column 0 lane 3", (xMat1To16 * xMat1To16).GetElement(3, 0), 426.0f, 0.0f},
        {"translate then turn, y", (::Kelto_AVector4(0, 0, 0, 1) * (xTrans * xHalfTurn)).y, -1.0f, 0.0f},
        {"turn then translate, y", (::Kelto_AVector4(0, 0, 0, 1) * (xHalfTurn * xTrans)).y, 1.0f, 0.0f},
        {"determinant of 1..16", xMat1To16.Determinant(), 0.0f, 0.0f},
        {"determinant 364", ::Kelto_AMatrix4x4(7, 0, 3, 4, 0, 1, 0, 3, 4, 2, -2, 2, 0, 5, 0, 1).Determinant(), 364.0f,
         0.0f},
        {"inverse translation x", xInverse.GetElement(0, 3), -4.0f, 0.0f},
        {"inverse translation y", xInverse.GetElement(1, 3), -3.0f, 0.0f},
        {"inverse translation z", xInverse.GetElement(2, 3), -2.0f, 0.0f},
        {"perspective (0, 0)", xPersp.GetElement(0, 0), 0.97742f, 1.0e-5f},
        {"perspective (1, 1)", xPersp.GetElement(1, 1), -1.30323f, 1.0e-5f},
        {"perspective (2, 2)", xPersp.GetElement(2, 2), 1.001001f, 1.0e-6f},
        {"perspective (2, 3)", xPersp.GetElement(2, 3), -1.001001f, 1.0e-6f},
        {"perspective (3, 2)", xPersp.GetElement(3, 2), 1.0f, 0.0f},
        {"perspective (3, 3)", xPersp.GetElement(3, 3), 0.0f, 0.0f},
    };
    for (const auto& xCase : axCases)
        EXPECT_NEAR(xCase.fActual, xCase.fExpected, xCase.fTolerance) << xCase.szWhat;
    // The translation's inverse is exact in every element.
    EXPECT_TRUE(xInverse == ::Kelto_AMatrix4x4(1, 0, 0, -4, 0, 1, 0, -3, 0, 0, 1, -2, 0, 0, 0, 1));
}

// Lane conventions beyond the suite's values: w in the products and the
// magnitude, the zero vector, rounding, and ties and NaN in Min and Max.
TEST(KeltoUnitTestMathsVector4, LaneConventions)
{
    const ::Kelto_AVector4 xVec1234(1.0f, 2.0f, 3.0f, 4.0f);
    const ::Kelto_AVector4 xVec0001(0.0f, 0.0f, 0.0f, 1.0f);
    // Only the w lanes are both non-zero here, so Dot3 must give 0 and Dot4 gives 4·1. In the
    // cross product below, w comes out 0 although the operands hold 4 and 7 there.
    EXPECT_EQ(xVec1234.Dot3(xVec0001), 0.0f);
    EXPECT_EQ(xVec1234.Dot4(xVec0001), 4.0f);
    EXPECT_TRUE((xVec1234 ^ ::Kelto_AVector4(4, 5, 6, 7)) == ::Kelto_AVector4(-3, 6, -3, 0));

    ::Kelto_AVector4 xVector(0.0f, 0.0f, 0.0f, 2.0f);
    // The length comes from w alone: over four lanes it is 2, while over three it would be 0.
    xVector.Normalise();
    EXPECT_TRUE(xVector == xVec0001);

    ::Kelto_AVector4 xZero(0.0f, -0.0f, 0.0f, 0.0f);
    // Dividing by the zero length would leave NaN in the lanes, and NaN fails the comparisons
    // below.
    EXPECT_EQ(xZero.NormaliseReturningMagnitude(), 0.0f);
    for (unsigned u = 0; u < 4; ++u)
        EXPECT_EQ(xZero.GetElement(u), 0.0f) << "lane " << u;

    ::Kelto_AVector4 xFloor(-5.8f, 32.58f, -0.5f, 1.0f);
    ::Kelto_AVector4 xCeiling(xFloor);
    // Both calls round in place, which is why xCeiling was copied beforehand. The negative lanes
    // tell rounding down from cutting toward zero: -5.8 must give -6, not -5.
    xFloor.Floor();
    xCeiling.Ceiling();
    EXPECT_TRUE(xFloor == ::Kelto_AVector4(-6.0f, 32.0f, -1.0f, 1.0f));
    EXPECT_TRUE(xCeiling == ::Kelto_AVector4(-5.0f, 33.0f, -0.0f, 1.0f));

    // Where the lanes tie or one is NaN, the second argument's lane wins.
    const float fNaN = std::nanf("");
    // Lane by lane: x ties with zeros of opposite sign, y has NaN in the first argument, z has NaN
    // in the second, and w is an ordinary pair.
    const ::Kelto_AVector4 xA(0.0f, fNaN, 5.0f, 1.0f);
    const ::Kelto_AVector4 xB(-0.0f, 3.0f, fNaN, 2.0f);
    ::Kelto_AVector4 xMin;
    ::Kelto_AVector4 xMax;
    xMin.Min(xA, xB);
    xMax.Max(xA, xB);
    // -0 equals +0 in a comparison, so the sign bit is the only way to see which argument's zero
    // was taken.
    EXPECT_TRUE(std::signbit(xMin.x) && std::signbit(xMax.x));
    EXPECT_EQ(xMin.y, 3.0f);
    EXPECT_EQ(xMax.y, 3.0f);
    EXPECT_TRUE(std::isnan(xMin.z) && std::isnan(xMax.z));
    EXPECT_EQ(xMin.w, 1.0f);
    EXPECT_EQ(xMax.w, 2.0f);
}

TEST(KeltoUnitTestMathsVector4, BrokenVariantsReportTheirFaults)
{
    // The variants are built on a local registry, like the exact-buffer tests above.
    Kelto_UnitTestRegistry xRegistry;
    ColumnSumTransform::Kelto_UnitTest_AMatrix4x4_ApplyMatrixToVector xColumnSums(xRegistry);
    ProductInAlgebraOrder::Kelto_UnitTest_AMatrix4x4_MultiplySequence xAlgebraOrder(xRegistry);
    // Each entry pairs a variant with the check its report must quote. The text repeats the
    // wording of the suite's check, so rewording that check means changing it here as well.
    const Kelto_TestReportCase axCases[] = {
        {&xColumnSums, "\"xVec.ApproximatelyEquals(Kelto_AVector4(10.0f, 26.0f, 42.0f, 58.0f))\""},
        {&xAlgebraOrder, "\"Kelto_AVector4(0, -1, 0, 1).ApproximatelyEquals(xVec, 1.0e-3f)\""},
    };
    Kelto_TestExpectReports(axCases);
}

#if defined(__SANITIZE_ADDRESS__)
// Built only where the compiler defines the AddressSanitizer macro, as the expected death is the
// sanitizer's own abort.
TEST(KeltoUnitTestMathsVector4DeathTest, TwentyFloatMatrixStoreIsCaughtByTheAddressSanitizer)
{
    // In this style the child process starts the test binary afresh instead of continuing from a
    // bare fork. It must be set before EXPECT_DEATH runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same test with sixteen-float stores runs clean on the same buffer.
    Kelto_UnitTestRegistry xRegistry;
    TwentyFloatStore::Kelto_UnitTest_AMatrix4x4_LoadAndStore xTwentyFloatStore(xRegistry);
    // The numbers follow from the buffer: 19 floats are 76 bytes, the extra column is one write of
    // 16 bytes, and from float 3 it begins at float 19, which is 0 bytes past the end.
    EXPECT_DEATH(Kelto_TestRunUnitTest(xTwentyFloatStore), "WRITE of size 16.*0 bytes to the right of 76-byte region");
}
#endif
