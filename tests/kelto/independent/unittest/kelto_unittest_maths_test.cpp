// The maths suite's rounding-mode test, run under each rounding mode of the
// floating-point unit, reports exactly the rows that the mode breaks.

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_complex.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_unittest.h"

// Both conversions give a value no row expects: every row reports, in row order.
namespace EveryRowFails
{
namespace Kelto_Maths
{
using namespace ::Kelto_Maths;
inline int FloatToInt_Near(float) { return 12345; }
inline int FloatToInt_Chop(float) { return 12345; }
} // namespace Kelto_Maths
#include "kelto/independent/unittest/kelto_unittest_maths.inl"
} // namespace EveryRowFails

// The product's real part adds im·im' where it must subtract it.
namespace RealPartAddsImaginaryProduct
{
class Kelto_Complex : public ::Kelto_Complex
{
public:
    using ::Kelto_Complex::Kelto_Complex;
    Kelto_Complex() = default;
    // Lets a result of the global type, such as an inherited operator may return, convert back to
    // this class.
    Kelto_Complex(const ::Kelto_Complex& x) : ::Kelto_Complex(x) {}
    Kelto_Complex operator*(const ::Kelto_Complex& o) const
    {
        // The imaginary part stays correct, so a check can fail through the real part alone.
        return Kelto_Complex(GetR() * o.GetR() + GetI() * o.GetI(), GetR() * o.GetI() + GetI() * o.GetR());
    }
    // An inherited compound product would use the library's multiplication and hide the fault. The
    // whole product is formed before the assignment, so x *= x reads unchanged operands.
    Kelto_Complex& operator*=(const ::Kelto_Complex& o)
    {
        *this = *this * o;
        return *this;
    }
};
#include "kelto/independent/unittest/kelto_unittest_maths.inl"
} // namespace RealPartAddsImaginaryProduct

namespace
{
// Takes the source line out of each failure message, in the order reported. A message without one
// is skipped, so the result can be shorter than the list of failures.
std::vector<int> FailureLines(const Kelto_TestUnitTestRun& xRun)
{
    static const std::regex xLine(" line ([0-9]+) in ");
    std::vector<int> aiLines;
    for (const std::string& sFailure : xRun.asFailures)
    {
        std::smatch xMatch;
        if (std::regex_search(sFailure, xMatch, xLine))
            aiLines.push_back(std::stoi(xMatch[1]));
    }
    return aiLines;
}

// Puts the rounding mode back however the test ends.
struct RoundingModeGuard
{
    // The rounding mode belongs to the thread and would outlast a failed ASSERT, changing the
    // arithmetic of later tests.
    ~RoundingModeGuard() { std::fesetround(FE_TONEAREST); }
};
} // namespace

TEST(KeltoUnitTestMaths, RoundingModeTestReportsTheRowsEachModeBreaks)
{
    Kelto_UnitTestRegistry xRegistry;
    EveryRowFails::Kelto_UnitTest_FloatingPointEnvironment_RoundingMode xEveryRowFails(xRegistry);
    // The rows' source lines are learnt from a run in which every row fails, so moving the rows in
    // the .inl needs no change here.
    const std::vector<int> aiRowLines = FailureLines(Kelto_TestRunUnitTest(xEveryRowFails));
    ASSERT_EQ(aiRowLines.size(), 16u);

    const struct
    {
        int iMode;
        const char* szMode;
        // Rows count from 1. Toward zero shares rows 4 and 8 with downward and rows 12 and 16 with
        // upward, as dropping the fraction rounds down above zero and up below it.
        std::set<int> aiRows;
    } axCases[] = {
        {FE_TOWARDZERO, "toward zero", {4, 8, 12, 16}},
        {FE_DOWNWARD, "downward", {4, 8, 11, 15}},
        {FE_UPWARD, "upward", {3, 7, 12, 16}},
    };
    const RoundingModeGuard xGuard;
    for (const auto& xCase : axCases)
    {
        ASSERT_EQ(std::fesetround(xCase.iMode), 0) << xCase.szMode;
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest("FloatingPointEnvironment: RoundingMode");
        // Reset at once, so the regex work, the comparisons and the printing below run in the
        // default mode.
        std::fesetround(FE_TONEAREST);

        std::set<int> aiRows;
        for (int iLine : FailureLines(xRun))
            for (size_t u = 0; u < aiRowLines.size(); ++u)
                if (aiRowLines[u] == iLine)
                    aiRows.insert(static_cast<int>(u + 1));
        EXPECT_EQ(aiRows, xCase.aiRows) << xCase.szMode << ":\n" << xRun.sOutput;
        // The set drops repeats and lines that match no row; the count catches both.
        EXPECT_EQ(xRun.iFailureCount, 4) << xCase.szMode;
        // The built-in test names its suite's source file, not the file that keeps its body.
        for (const std::string& sFailure : xRun.asFailures)
            EXPECT_NE(sFailure.find(" in kelto/independent/unittest/kelto_unittest_maths.cpp"), std::string::npos)
                << sFailure;
    }

    // Restored: the default mode passes again.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_TRUE(Kelto_TestRunUnitTest("FloatingPointEnvironment: RoundingMode").Passed());
}

TEST(KeltoUnitTestMaths, ComplexTestsPassAndCatchAProductThatAddsTheImaginaryProduct)
{
    for (const char* szName : {"Kelto_Complex: Constructors", "Kelto_Complex: Add", "Kelto_Complex: AddEquals",
                               "Kelto_Complex: Subtract", "Kelto_Complex: SubtractEquals", "Kelto_Complex: Multiply",
                               "Kelto_Complex: MultiplyEquals", "Kelto_Complex: Conjugate"})
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(szName);
        EXPECT_TRUE(xRun.Passed()) << szName << ":\n" << xRun.sOutput;
    }

    // (1, 3)(2, 4) gives (14, 10) when the real part adds 3·4.
    Kelto_UnitTestRegistry xRegistry;
    RealPartAddsImaginaryProduct::Kelto_UnitTest_Complex_Multiply xMultiply(xRegistry);
    RealPartAddsImaginaryProduct::Kelto_UnitTest_Complex_MultiplyEquals xMultiplyEquals(xRegistry);
    // A control: it uses the same broken class but must still pass, which ties the reports above
    // to the product.
    RealPartAddsImaginaryProduct::Kelto_UnitTest_Complex_Add xAdd(xRegistry);
    const struct
    {
        Kelto_UnitTest* pxTest;
        const char* szReport;
    } axCases[] = {
        {&xMultiply, "Failure in test Kelto_Complex: Multiply: \"xC3.GetR() == -10.0f && xC3.GetI() == 10.0f\""},
        {&xMultiplyEquals,
         "Failure in test Kelto_Complex: MultiplyEquals: \"xC2.GetR() == -10.0f && xC2.GetI() == 10.0f\""},
    };
    for (const auto& xCase : axCases)
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(*xCase.pxTest);
        EXPECT_TRUE(xRun.Reports(xCase.szReport)) << xRun.sOutput;
        // One failure each, so the fault shows in the expected check and nowhere else.
        EXPECT_EQ(xRun.iFailureCount, 1);
    }
    // The sum does not go through the product.
    EXPECT_TRUE(Kelto_TestRunUnitTest(xAdd).Passed());
}
