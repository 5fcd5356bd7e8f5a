#include "kelto/independent/unittest/kelto_unittest.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/pc/core/kelto_platform_memorymanagement.h"

namespace
{
constinit Kelto_UnitTestRegistry g_xUnitTestRegistry;

const char ASTERISK_LINE[] = "********************************\n";
const u32 NUM_ASTERISK_LINES = 8;

// Room for any value: the widest float in "%f" has 39 digits before the point.
const u32 INT_BUFFER_CHARS = 24;
const u32 FLOAT_BUFFER_CHARS = 80;
const u32 VECTOR_BUFFER_CHARS = 3 * 56 + 8;

const char* TextOf(const Kelto_String& xText)
{
    return xText.GetString() ? xText.GetString() : "";
}

u32 FloatBits(float fValue)
{
    u32 uBits;
    std::memcpy(&uBits, &fValue, sizeof(uBits));
    return uBits;
}
} // namespace

// ---------------------------------------------------------------------------

void Kelto_UnitTestRegistry::Add(Kelto_UnitTest* pxTest)
{
    if (!pxTest)
        return;
    pxTest->m_pxNext = m_pxHead;
    m_pxHead = pxTest;
}

void Kelto_UnitTestRegistry::RunAllTests(Kelto_UnitTestResult* pxResult)
{
    pxResult->BeginTests();
    u32 uNumTestsRun = 0;
    for (Kelto_UnitTest* pxTest = m_pxHead; pxTest; pxTest = pxTest->m_pxNext)
    {
        pxTest->RunTest(pxResult);
        ++uNumTestsRun;
    }
    pxResult->EndTests(uNumTestsRun);
}

Kelto_UnitTest* Kelto_UnitTestRegistry::Find(const char* szName) const
{
    for (Kelto_UnitTest* pxTest = m_pxHead; pxTest; pxTest = pxTest->m_pxNext)
        if (szName && std::strcmp(TextOf(pxTest->GetName()), szName) == 0)
            return pxTest;
    return nullptr;
}

Kelto_UnitTestRegistry& Kelto_GetUnitTestRegistry()
{
    return g_xUnitTestRegistry;
}

void Kelto_RegisterUnitTest(Kelto_UnitTest* pxTest)
{
    g_xUnitTestRegistry.Add(pxTest);
}

void Kelto_RunRegisteredUnitTests(Kelto_UnitTestResult* pxResult)
{
    g_xUnitTestRegistry.RunAllTests(pxResult);
}

void Kelto_RunAllUnitTests()
{
    // Every test source file is part of the program without a reference from
    // here: each area is linked whole.
    Kelto_UnitTestResult xResult;
    Kelto_RunRegisteredUnitTests(&xResult);
    // The tests have freed what they took (the heap tests alone take 5 MiB), but the heap keeps
    // freed memory with the process: give it back, or it stays resident for the whole run.
    Platform_MemoryReturnFreePages();
}

// ---------------------------------------------------------------------------

Kelto_UnitTestFailure::Kelto_UnitTestFailure(const Kelto_String& xTestName, const Kelto_String& xFileName, int iLine,
                                             const Kelto_String& xMessage)
    : m_xMessage(xMessage), m_xTestName(xTestName), m_xFileName(xFileName), m_iLine(iLine)
{
}

Kelto_UnitTestFailure::Kelto_UnitTestFailure(const Kelto_String& xTestName, const Kelto_String& xFileName, int iLine,
                                             const Kelto_String& xExpected, const Kelto_String& xActual)
    : m_xMessage("expected "), m_xTestName(xTestName), m_xFileName(xFileName), m_iLine(iLine)
{
    m_xMessage += xExpected;
    m_xMessage += " but was: ";
    m_xMessage += xActual;
}

// ---------------------------------------------------------------------------

void Kelto_UnitTestResult::BeginTests()
{
    Kelto_DebugPrintf("Started running unit tests.\n");
}

void Kelto_UnitTestResult::EndTests(u32 uNumTestsRun)
{
    Kelto_DebugPrintf("Finished running %u unit tests.\n", uNumTestsRun);
    if (m_iFailureCount <= 0)
    {
        Kelto_DebugPrintf("There were no test failures\n");
        return;
    }
    for (u32 u = 0; u < NUM_ASTERISK_LINES; ++u)
        Kelto_DebugPrintf("%s", ASTERISK_LINE);
    Kelto_DebugPrintf("There were %d unit test failures\n", m_iFailureCount);
    for (u32 u = 0; u < NUM_ASTERISK_LINES; ++u)
        Kelto_DebugPrintf("%s", ASTERISK_LINE);
}

void Kelto_UnitTestResult::AddFailure(const Kelto_UnitTestFailure& xFailure)
{
    // The engine's printf reads "%ld" as 32 bits; "%d" with an int says the same without a mismatch.
    Kelto_DebugPrintf("%s%s%s%s%s%s%d%s%s\n", "Failure in test ", TextOf(xFailure.m_xTestName), ": \"",
                      TextOf(xFailure.m_xMessage), "\" ", "line ", static_cast<int>(xFailure.m_iLine), " in ",
                      TextOf(xFailure.m_xFileName));
    ++m_iFailureCount;
}

// ---------------------------------------------------------------------------

Kelto_UnitTest::Kelto_UnitTest(const Kelto_String& xName, Kelto_UnitTestRegistry& xRegistry)
    : m_xName(xName), m_pxResult(nullptr), m_pxNext(nullptr)
{
    xRegistry.Add(this);
}

Kelto_UnitTest::Kelto_UnitTest(const Kelto_String& xName) : Kelto_UnitTest(xName, g_xUnitTestRegistry) {}

Kelto_UnitTest::~Kelto_UnitTest() = default;

void Kelto_UnitTest::RunTest(Kelto_UnitTestResult* pxResult)
{
    m_pxResult = pxResult;
    Run();
    m_pxResult = nullptr;
}

bool Kelto_UnitTest::ReportCheckFailure(const char* szFile, int iLine, const char* szCondition)
{
    const Kelto_UnitTestFailure xFailure(m_xName, Kelto_String(szFile), iLine, Kelto_String(szCondition));
    // A check made outside a run has nowhere to go but the debug output.
    if (m_pxResult)
        m_pxResult->AddFailure(xFailure);
    else
        Kelto_UnitTestResult().AddFailure(xFailure);
    return false;
}

bool Kelto_UnitTest::ReportComparisonFailure(const char* szFile, int iLine, const Kelto_String& xExpected,
                                             const Kelto_String& xActual)
{
    const Kelto_UnitTestFailure xFailure(m_xName, Kelto_String(szFile), iLine, xExpected, xActual);
    if (m_pxResult)
        m_pxResult->AddFailure(xFailure);
    else
        Kelto_UnitTestResult().AddFailure(xFailure);
    return false;
}

// A difference that is not a number fails: only |expected - actual| <= tolerance passes.
bool Kelto_UnitTest::CheckClose(const char* szFile, int iLine, float fExpected, float fActual, float fTolerance)
{
    if (std::fabs(fExpected - fActual) <= fTolerance)
        return true;
    return ReportComparisonFailure(szFile, iLine, Kelto_UnitTestStringFromFloat(fExpected),
                                   Kelto_UnitTestStringFromFloat(fActual));
}

bool Kelto_UnitTest::CheckClose(const char* szFile, int iLine, const Kelto_Vector_3& xExpected,
                                const Kelto_Vector_3& xActual, float fTolerance)
{
    // The vector's own closeness: the tolerance bounds the squared distance
    // (strictly), so a NaN component fails too.
    if (xExpected.ApproximatelyEquals(xActual, fTolerance))
        return true;
    return ReportComparisonFailure(szFile, iLine, Kelto_UnitTestStringFromVector3(xExpected),
                                   Kelto_UnitTestStringFromVector3(xActual));
}

// ---------------------------------------------------------------------------

bool Kelto_UnitTestAreEqualCStrings(const char* szExpected, const char* szActual)
{
    if (!szExpected || !szActual)
        return szExpected == szActual;
    return std::strcmp(szExpected, szActual) == 0;
}

Kelto_String Kelto_UnitTestStringFromBool(bool bValue)
{
    char acBuffer[6];
    Kelto_PrintfToBfr(acBuffer, "%s", sizeof(acBuffer), true, bValue ? "true" : "false");
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromCString(const char* szValue)
{
    return Kelto_String(szValue);
}

Kelto_String Kelto_UnitTestStringFromInt(int iValue)
{
    char acBuffer[INT_BUFFER_CHARS];
    Kelto_PrintfToBfr(acBuffer, "%d", sizeof(acBuffer), true, iValue);
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromUnsigned(unsigned int uValue)
{
    char acBuffer[INT_BUFFER_CHARS];
    Kelto_PrintfToBfr(acBuffer, "%u", sizeof(acBuffer), true, uValue);
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromInt64(long long iValue)
{
    char acBuffer[INT_BUFFER_CHARS];
    Kelto_PrintfToBfr(acBuffer, "%lld", sizeof(acBuffer), true, iValue);
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromUnsigned64(unsigned long long uValue)
{
    char acBuffer[INT_BUFFER_CHARS];
    Kelto_PrintfToBfr(acBuffer, "%llu", sizeof(acBuffer), true, uValue);
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromHex(u32 uValue)
{
    char acBuffer[INT_BUFFER_CHARS];
    Kelto_PrintfToBfr(acBuffer, "0x%08X", sizeof(acBuffer), true, uValue);
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromFloat(float fValue)
{
    char acBuffer[FLOAT_BUFFER_CHARS];
    Kelto_PrintfToBfr(acBuffer, "%f [0x%08x]", sizeof(acBuffer), true, static_cast<double>(fValue),
                      FloatBits(fValue));
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromString(const Kelto_String& xValue)
{
    return Kelto_String(xValue);
}

Kelto_String Kelto_UnitTestStringFromVector3(const Kelto_Vector_3& xValue)
{
    char acBuffer[VECTOR_BUFFER_CHARS];
    Kelto_PrintfToBfr(acBuffer, "{%f,%f,%f}", sizeof(acBuffer), true, static_cast<double>(xValue.x),
                      static_cast<double>(xValue.y), static_cast<double>(xValue.z));
    return Kelto_String(acBuffer);
}

Kelto_String Kelto_UnitTestStringFromIntVector2(const Kelto_IntVector2& xValue)
{
    char acBuffer[INT_BUFFER_CHARS * 2];
    Kelto_PrintfToBfr(acBuffer, "{%d,%d}", sizeof(acBuffer), true, xValue.x, xValue.y);
    return Kelto_String(acBuffer);
}
