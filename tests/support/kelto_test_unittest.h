#ifndef KELTO_TEST_UNITTEST_H
#define KELTO_TEST_UNITTEST_H

// Runs built-in unit tests from a GoogleTest and captures what they report:
// the failure lines they write to the debug output, their failure count and
// the engine assertions raised meanwhile.
//
//   Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest("BitPacker: GeneralTests");
//   EXPECT_TRUE(xRun.Passed()) << xRun.sOutput;
//
// To show that a built-in test catches a fault, declare its test class in a
// namespace where the tested names mean a broken variant (include the test's
// .inl there), construct it on a local registry and run it with the same call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/unittest/kelto_unittest.h"
#include "support/kelto_test_asserts.h"

struct Kelto_TestUnitTestRun
{
    // The "Failure in test ..." lines, without their line ends.
    std::vector<std::string> asFailures;
    s32 iFailureCount = 0;
    std::vector<Kelto_TestAssertCapture::Report> axAsserts;
    // Everything written to the debug output during the run.
    std::string sOutput;

    bool Passed() const { return asFailures.empty() && iFailureCount == 0 && axAsserts.empty(); }
    // Whether some failure line or assertion message contains the text.
    bool Reports(const std::string& sText) const
    {
        for (const std::string& s : asFailures)
            if (s.find(sText) != std::string::npos)
                return true;
        for (const Kelto_TestAssertCapture::Report& r : axAsserts)
            if (r.sMessage.find(sText) != std::string::npos || r.sExpression.find(sText) != std::string::npos)
                return true;
        return false;
    }
};

inline std::vector<std::string> Kelto_TestFailureLines(const std::string& sOutput)
{
    std::vector<std::string> asLines;
    std::string::size_type uStart = 0;
    while (uStart < sOutput.size())
    {
        std::string::size_type uEnd = sOutput.find('\n', uStart);
        if (uEnd == std::string::npos)
            uEnd = sOutput.size();
        const std::string sLine = sOutput.substr(uStart, uEnd - uStart);
        if (sLine.rfind("Failure in test ", 0) == 0)
            asLines.push_back(sLine);
        uStart = uEnd + 1;
    }
    return asLines;
}

// Runs pfRun (xResult) while capturing the debug output and the assertions.
template <class F> Kelto_TestUnitTestRun Kelto_TestCaptureUnitTestRun(F&& pfRun)
{
    Kelto_TestUnitTestRun xRun;
    Kelto_UnitTestResult xResult;
    {
        Kelto_TestAssertCapture xCapture;
        pfRun(xResult);
        xRun.sOutput = xCapture.DebugOutput();
        xRun.axAsserts = xCapture.Reports();
    }
    xRun.asFailures = Kelto_TestFailureLines(xRun.sOutput);
    xRun.iFailureCount = xResult.GetFailureCount();
    return xRun;
}

// One test, with a result of its own.
inline Kelto_TestUnitTestRun Kelto_TestRunUnitTest(Kelto_UnitTest& xTest)
{
    return Kelto_TestCaptureUnitTestRun([&](Kelto_UnitTestResult& xResult) { xTest.RunTest(&xResult); });
}

// The program's registered test of that name; a missing test fails the GoogleTest.
inline Kelto_TestUnitTestRun Kelto_TestRunUnitTest(const char* szName)
{
    Kelto_UnitTest* pxTest = Kelto_GetUnitTestRegistry().Find(szName);
    if (!pxTest)
    {
        ADD_FAILURE() << "no built-in test named \"" << szName << "\"";
        Kelto_TestUnitTestRun xMissing;
        xMissing.iFailureCount = 1;
        return xMissing;
    }
    return Kelto_TestRunUnitTest(*pxTest);
}

// A built-in test (a broken variant's, as a rule) and a text that one of its
// failure lines or assertions must contain.
struct Kelto_TestReportCase
{
    Kelto_UnitTest* pxTest;
    const char* szReport;
};

// Runs the test of each case and fails the GoogleTest where the text is not reported.
template <size_t N> void Kelto_TestExpectReports(const Kelto_TestReportCase (&axCases)[N])
{
    for (const Kelto_TestReportCase& xCase : axCases)
    {
        const Kelto_TestUnitTestRun xRun = Kelto_TestRunUnitTest(*xCase.pxTest);
        EXPECT_TRUE(xRun.Reports(xCase.szReport))
            << xCase.pxTest->GetName().GetString() << " did not report " << xCase.szReport << ":\n"
            << xRun.sOutput;
    }
}

// A whole registry as the program runs it: start line, failures, summary.
inline Kelto_TestUnitTestRun Kelto_TestRunUnitTestRegistry(Kelto_UnitTestRegistry& xRegistry)
{
    return Kelto_TestCaptureUnitTestRun([&](Kelto_UnitTestResult& xResult) { xRegistry.RunAllTests(&xResult); });
}

#endif
