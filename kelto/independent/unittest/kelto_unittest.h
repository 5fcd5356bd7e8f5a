#ifndef KELTO_UNITTEST_H
#define KELTO_UNITTEST_H

// The built-in unit tests that run at every start. Each test is one static
// object of its own class derived from Kelto_UnitTest; its constructor enters
// it in the program's registry, which runs the newest entry first. Every
// failed check writes one line to the debug output, is counted, and the test
// goes on with its next statement (a debugger, when one is attached, stops at
// the check first).
//
//   KELTO_UNITTEST_DECLARE(Kelto_UnitTest_Group_Name, "Group: Name");
//   void Kelto_UnitTest_Group_Name::Run() { KELTO_CHECK_EQUAL(4, 2 + 2); }
//   KELTO_UNITTEST_REGISTER(Kelto_UnitTest_Group_Name);
//
// A declared test class may also be constructed on a registry of its own (a
// GoogleTest that runs the same checks against a deliberately broken variant
// of the code under test declares it in a namespace where the tested names
// mean that variant).
//
// KELTO_CHECK (condition), KELTO_CHECK_EQUAL (expected, actual) and
// KELTO_CHECK_CLOSE (expected, actual, tolerance) are used inside member
// functions of a test. Each evaluates its arguments exactly once. Values in a
// failure line are formatted by the Kelto_UnitTestStringFromValue overloads;
// a type of another area gets its own overload beside the type.

#include <type_traits>
#include <utility>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"

class Kelto_UnitTest;
class Kelto_UnitTestResult;

class Kelto_UnitTestRegistry
{
public:
    // Constant-initialised, so tests of every source file may enter the
    // program's registry during static construction, in any order.
    constexpr Kelto_UnitTestRegistry() : m_pxHead(nullptr) {}
    Kelto_UnitTestRegistry(const Kelto_UnitTestRegistry&) = delete;
    Kelto_UnitTestRegistry& operator=(const Kelto_UnitTestRegistry&) = delete;

    // The newest test becomes the head: tests run in the reverse of their entry order.
    void Add(Kelto_UnitTest* pxTest);
    void RunAllTests(Kelto_UnitTestResult* pxResult);

    Kelto_UnitTest* GetHead() const { return m_pxHead; }
    // The test of that name (compared with case); null when none.
    Kelto_UnitTest* Find(const char* szName) const;

private:
    Kelto_UnitTest* m_pxHead;
};

class Kelto_UnitTestFailure
{
public:
    Kelto_UnitTestFailure(const Kelto_String& xTestName, const Kelto_String& xFileName, int iLine,
                          const Kelto_String& xMessage);
    // The message becomes "expected <expected> but was: <actual>".
    Kelto_UnitTestFailure(const Kelto_String& xTestName, const Kelto_String& xFileName, int iLine,
                          const Kelto_String& xExpected, const Kelto_String& xActual);

    Kelto_String m_xMessage;
    Kelto_String m_xTestName;
    Kelto_String m_xFileName;
    s32 m_iLine;
};

class Kelto_UnitTestResult
{
public:
    Kelto_UnitTestResult() : m_iFailureCount(0) {}

    void BeginTests();
    void EndTests(u32 uNumTestsRun);
    void AddFailure(const Kelto_UnitTestFailure& xFailure);

    s32 GetFailureCount() const { return m_iFailureCount; }

private:
    s32 m_iFailureCount;
};

class Kelto_UnitTest
{
public:
    // Enters the test in the given registry (the program's by default).
    Kelto_UnitTest(const Kelto_String& xName, Kelto_UnitTestRegistry& xRegistry);
    explicit Kelto_UnitTest(const Kelto_String& xName);
    // Does not leave the registry: tests live as long as the program.
    virtual ~Kelto_UnitTest();
    Kelto_UnitTest(const Kelto_UnitTest&) = delete;
    Kelto_UnitTest& operator=(const Kelto_UnitTest&) = delete;

    virtual void Run() = 0;
    // Runs the body with the result set; the result is null outside it.
    void RunTest(Kelto_UnitTestResult* pxResult);

    const Kelto_String& GetName() const { return m_xName; }
    Kelto_UnitTestResult* GetResult() const { return m_pxResult; }
    Kelto_UnitTest* GetNext() const { return m_pxNext; }

    // The failure paths of the check forms, kept out of line so that a check
    // costs one comparison where it passes. Each returns false.
    bool ReportCheckFailure(const char* szFile, int iLine, const char* szCondition);
    bool ReportComparisonFailure(const char* szFile, int iLine, const Kelto_String& xExpected,
                                 const Kelto_String& xActual);

    template <class E, class A> bool CheckEqual(const char* szFile, int iLine, const E& xExpected, const A& xActual);
    bool CheckClose(const char* szFile, int iLine, float fExpected, float fActual, float fTolerance);
    bool CheckClose(const char* szFile, int iLine, const Kelto_Vector_3& xExpected, const Kelto_Vector_3& xActual,
                    float fTolerance);

private:
    friend class Kelto_UnitTestRegistry;

    Kelto_String m_xName;
    Kelto_UnitTestResult* m_pxResult;
    Kelto_UnitTest* m_pxNext;
};

Kelto_UnitTestRegistry& Kelto_GetUnitTestRegistry();
void Kelto_RegisterUnitTest(Kelto_UnitTest* pxTest);
void Kelto_RunRegisteredUnitTests(Kelto_UnitTestResult* pxResult);
// Runs every built-in test once; the outcome is only written to the debug output.
void Kelto_RunAllUnitTests();

// A 32-bit bit pattern (packed values, hash IDs): compared as its number and
// shown in hexadecimal.
struct Kelto_UnitTestHex
{
    u32 uValue;
    bool operator==(const Kelto_UnitTestHex& xOther) const { return uValue == xOther.uValue; }
};

Kelto_String Kelto_UnitTestStringFromBool(bool bValue);
Kelto_String Kelto_UnitTestStringFromCString(const char* szValue);
Kelto_String Kelto_UnitTestStringFromInt(int iValue);
Kelto_String Kelto_UnitTestStringFromUnsigned(unsigned int uValue);
Kelto_String Kelto_UnitTestStringFromHex(u32 uValue);
Kelto_String Kelto_UnitTestStringFromFloat(float fValue);
Kelto_String Kelto_UnitTestStringFromString(const Kelto_String& xValue);
Kelto_String Kelto_UnitTestStringFromVector3(const Kelto_Vector_3& xValue);
Kelto_String Kelto_UnitTestStringFromIntVector2(const Kelto_IntVector2& xValue);
// Wider integers than the 32-bit formatters take are shown whole.
Kelto_String Kelto_UnitTestStringFromInt64(long long iValue);
Kelto_String Kelto_UnitTestStringFromUnsigned64(unsigned long long uValue);

// The formatter a check picks by the type of the compared value.
inline Kelto_String Kelto_UnitTestStringFromValue(bool bValue) { return Kelto_UnitTestStringFromBool(bValue); }
inline Kelto_String Kelto_UnitTestStringFromValue(const char* szValue)
{
    return Kelto_UnitTestStringFromCString(szValue);
}
inline Kelto_String Kelto_UnitTestStringFromValue(float fValue) { return Kelto_UnitTestStringFromFloat(fValue); }
inline Kelto_String Kelto_UnitTestStringFromValue(const Kelto_String& xValue)
{
    return Kelto_UnitTestStringFromString(xValue);
}
inline Kelto_String Kelto_UnitTestStringFromValue(const Kelto_Vector_3& xValue)
{
    return Kelto_UnitTestStringFromVector3(xValue);
}
inline Kelto_String Kelto_UnitTestStringFromValue(const Kelto_IntVector2& xValue)
{
    return Kelto_UnitTestStringFromIntVector2(xValue);
}
inline Kelto_String Kelto_UnitTestStringFromValue(Kelto_UnitTestHex xValue)
{
    return Kelto_UnitTestStringFromHex(xValue.uValue);
}
// Integers of every width and signedness, and enumerations, by their number.
template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>)
Kelto_String Kelto_UnitTestStringFromValue(T tValue)
{
    if constexpr (std::is_enum_v<T>)
        return Kelto_UnitTestStringFromValue(static_cast<std::underlying_type_t<T>>(tValue));
    else if constexpr (std::is_same_v<T, bool>)
        return Kelto_UnitTestStringFromBool(tValue);
    else if constexpr (std::is_signed_v<T>)
    {
        if constexpr (sizeof(T) <= sizeof(int))
            return Kelto_UnitTestStringFromInt(tValue);
        else
            return Kelto_UnitTestStringFromInt64(tValue);
    }
    else if constexpr (sizeof(T) <= sizeof(unsigned int))
        return Kelto_UnitTestStringFromUnsigned(tValue);
    else
        return Kelto_UnitTestStringFromUnsigned64(tValue);
}

bool Kelto_UnitTestAreEqualCStrings(const char* szExpected, const char* szActual);
template <class T>
inline constexpr bool Kelto_UnitTestIsCString =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

// Integers of mixed signedness compare by value (-1 is not 0xFFFFFFFF), C
// strings by their text; everything else with its own operator.
template <class E, class A> bool Kelto_UnitTestAreEqual(const E& xExpected, const A& xActual)
{
    constexpr bool bCStrings = Kelto_UnitTestIsCString<E> && Kelto_UnitTestIsCString<A>;
    constexpr bool bPlainIntegers = std::is_integral_v<E> && std::is_integral_v<A> && !std::is_same_v<E, bool> &&
                                    !std::is_same_v<A, bool> && !std::is_same_v<E, char> &&
                                    !std::is_same_v<A, char> && !std::is_same_v<E, char16_t> &&
                                    !std::is_same_v<A, char16_t> && !std::is_same_v<E, wchar_t> &&
                                    !std::is_same_v<A, wchar_t>;
    if constexpr (bCStrings)
        return Kelto_UnitTestAreEqualCStrings(xExpected, xActual);
    else if constexpr (bPlainIntegers)
        return std::cmp_equal(xExpected, xActual);
    else
        return xExpected == xActual;
}

template <class E, class A>
bool Kelto_UnitTest::CheckEqual(const char* szFile, int iLine, const E& xExpected, const A& xActual)
{
    if (Kelto_UnitTestAreEqual(xExpected, xActual))
        return true;
    return ReportComparisonFailure(szFile, iLine, Kelto_UnitTestStringFromValue(xExpected),
                                   Kelto_UnitTestStringFromValue(xActual));
}

// A test class whose checks share steps with other tests derives from an
// intermediate class of Kelto_UnitTest that takes (name, registry).
#define KELTO_UNITTEST_DECLARE_FROM(ClassName, BaseClass, szTestName)                                \
    class ClassName : public BaseClass                                                               \
    {                                                                                                \
    public:                                                                                          \
        explicit ClassName(Kelto_UnitTestRegistry& xRegistry = Kelto_GetUnitTestRegistry())          \
            : BaseClass(szTestName, xRegistry)                                                       \
        {                                                                                            \
        }                                                                                            \
        void Run() override;                                                                         \
    }

#define KELTO_UNITTEST_DECLARE(ClassName, szTestName)                                                \
    KELTO_UNITTEST_DECLARE_FROM(ClassName, Kelto_UnitTest, szTestName)

// The order in which the files of built-in tests register, and so (reversed)
// the order in which they run and report. It must not depend on the order in
// which the linker happens to take the object files: each file's objects are
// constructed at its own static-initialisation priority, lower first, and
// inside one file in declaration order. The priorities lie after the log-file
// and memory managers (101, 102), which the test names are allocated from,
// and before every initialiser of default priority. A new file of tests takes
// a number between its neighbours here and defines KELTO_UNITTEST_FILE_ORDER
// as that number before its first registration.
#define KELTO_UNITTEST_ORDER_SORTANDSEARCH 1000
#define KELTO_UNITTEST_ORDER_NETMSG 1010
#define KELTO_UNITTEST_ORDER_64BIT 1100
#define KELTO_UNITTEST_ORDER_BITPACKER 1110
#define KELTO_UNITTEST_ORDER_CHUNKSYSTEM 1120
#define KELTO_UNITTEST_ORDER_COLLECTIONS 1130
#define KELTO_UNITTEST_ORDER_FIXEDARRAY 1140
#define KELTO_UNITTEST_ORDER_HEAPARRAY 1150
#define KELTO_UNITTEST_ORDER_LISTSPOOLSETC 1160
#define KELTO_UNITTEST_ORDER_MATHS 1170
#define KELTO_UNITTEST_ORDER_MATHS_SOA 1180
#define KELTO_UNITTEST_ORDER_MATHS_TRIG 1190
#define KELTO_UNITTEST_ORDER_MATHS_VECTOR3 1200
#define KELTO_UNITTEST_ORDER_MATHS_VECTOR4 1210
#define KELTO_UNITTEST_ORDER_MEMHEAP 1220
#define KELTO_UNITTEST_ORDER_MULTITHREAD 1230
#define KELTO_UNITTEST_ORDER_PHYSICS_RAGDOLL 1240
#define KELTO_UNITTEST_ORDER_STRING 1250

// Constructs a file-scope object in its file's registration pass (a fixture
// that needs start-up code and must exist before the tests declared after it).
#define KELTO_UNITTEST_IN_FILE_ORDER __attribute__((init_priority(KELTO_UNITTEST_FILE_ORDER)))

// One static object of the class in the program's registry, in its file's place.
#define KELTO_UNITTEST_REGISTER(ClassName) static ClassName s_x##ClassName KELTO_UNITTEST_IN_FILE_ORDER

// The file a failed check names; a suite whose bodies are kept in .inl files (so that tests can
// build them against broken variants) names its own source file instead.
#define KELTO_UNITTEST_FILE __FILE__

#define KELTO_CHECK(condition)                                                                       \
    do                                                                                               \
    {                                                                                                \
        if (!(condition))                                                                            \
        {                                                                                            \
            this->ReportCheckFailure(KELTO_UNITTEST_FILE, __LINE__, #condition);                     \
            Kelto_Debug_Break();                                                                     \
        }                                                                                            \
    } while (0)

#define KELTO_CHECK_EQUAL(expected, actual)                                                          \
    do                                                                                               \
    {                                                                                                \
        if (!this->CheckEqual(KELTO_UNITTEST_FILE, __LINE__, (expected), (actual)))                  \
            Kelto_Debug_Break();                                                                     \
    } while (0)

#define KELTO_CHECK_CLOSE(expected, actual, tolerance)                                               \
    do                                                                                               \
    {                                                                                                \
        if (!this->CheckClose(KELTO_UNITTEST_FILE, __LINE__, (expected), (actual), (tolerance)))     \
            Kelto_Debug_Break();                                                                     \
    } while (0)

#endif
