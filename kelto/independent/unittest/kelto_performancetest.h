#ifndef KELTO_PERFORMANCETEST_H
#define KELTO_PERFORMANCETEST_H

// A small timing harness beside the built-in unit tests, with a registry of
// its own. Each benchmark is a static object that enters the registry when
// constructed; the runner times every benchmark once ("test %s took %.03f
// milliseconds") and then prints the size of each timed function, measured as
// the distance to the next higher code address of any registered entry
// ("test '%s' code size = %u bytes"). A group of benchmarks ends with a
// "dummy" entry whose empty function marks where the group's last timed
// function ends; a dummy is never timed.
//
// Nothing in the server calls Kelto_RunAllPerformanceTests: the benchmarks
// only cost their construction at start-up.
//
//   KELTO_PERFORMANCETEST_TIMED void TimeSomething() { ... }
//   static Kelto_PerformanceTestOf<TimeSomething> s_xSomething KELTO_PERFORMANCETEST_IN_FILE_ORDER("Group: Something");
//   KELTO_PERFORMANCETEST_TIMED void GroupEnd() {}
//   static Kelto_PerformanceTestDummy s_xDummy KELTO_PERFORMANCETEST_IN_FILE_ORDER(GroupEnd);

#include <cstdint>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_PerformanceTest;

class Kelto_PerformanceTestRegistry
{
public:
    // Constant-initialised: usable before any benchmark is constructed.
    constexpr Kelto_PerformanceTestRegistry() : m_pxHead(nullptr) {}
    Kelto_PerformanceTestRegistry(const Kelto_PerformanceTestRegistry&) = delete;
    Kelto_PerformanceTestRegistry& operator=(const Kelto_PerformanceTestRegistry&) = delete;

    static Kelto_PerformanceTestRegistry& GetInstance();
    static void Register(Kelto_PerformanceTest* pxTest);
    static void RunAll();

    // The newest test becomes the head: the timing pass runs them newest first.
    void Add(Kelto_PerformanceTest* pxTest);
    // The timing pass in list order, then the code-size pass in address order.
    void RunAllTests();
    // The test (dummies included) with the smallest code address strictly
    // above uAfter; among equal addresses the one nearer the head. Null when none.
    Kelto_PerformanceTest* FindNextByCodeAddress(uintptr_t uAfter) const;

    Kelto_PerformanceTest* GetHead() const { return m_pxHead; }

private:
    Kelto_PerformanceTest* m_pxHead;
};

class Kelto_PerformanceTest
{
public:
    // Enters the test in the given registry (the program's by default).
    Kelto_PerformanceTest(const Kelto_String& xName, Kelto_PerformanceTestRegistry& xRegistry);
    explicit Kelto_PerformanceTest(const Kelto_String& xName);
    // Does not leave the registry: benchmarks live as long as the program.
    virtual ~Kelto_PerformanceTest();
    Kelto_PerformanceTest(const Kelto_PerformanceTest&) = delete;
    Kelto_PerformanceTest& operator=(const Kelto_PerformanceTest&) = delete;

    // Runs the timed function once.
    virtual void Run() = 0;
    virtual bool IsDummy() const { return false; }
    // The address of the timed function, as a full-width integer.
    virtual uintptr_t GetCodeAddress() const = 0;

    const char* GetName() const { return m_xName.GetString() ? m_xName.GetString() : ""; }
    Kelto_PerformanceTest* GetNext() const { return m_pxNext; }
    void SetNext(Kelto_PerformanceTest* pxNext) { m_pxNext = pxNext; }

private:
    Kelto_String m_xName;
    Kelto_PerformanceTest* m_pxNext;
};

// A benchmark whose timed function is pfTimed.
template <void (*pfTimed)()> class Kelto_PerformanceTestOf : public Kelto_PerformanceTest
{
public:
    explicit Kelto_PerformanceTestOf(const char* szName) : Kelto_PerformanceTest(Kelto_String(szName)) {}
    void Run() override { pfTimed(); }
    uintptr_t GetCodeAddress() const override { return reinterpret_cast<uintptr_t>(pfTimed); }
};

// Ends a group: never timed, its empty function bounds the group's last timed function.
class Kelto_PerformanceTestDummy : public Kelto_PerformanceTest
{
public:
    explicit Kelto_PerformanceTestDummy(void (*pfGroupEnd)());
    Kelto_PerformanceTestDummy(void (*pfGroupEnd)(), Kelto_PerformanceTestRegistry& xRegistry);
    void Run() override {}
    bool IsDummy() const override { return true; }
    uintptr_t GetCodeAddress() const override { return reinterpret_cast<uintptr_t>(m_pfGroupEnd); }

private:
    void (*m_pfGroupEnd)();
};

void Kelto_RunAllPerformanceTests();

// The memory-copy benchmarks' pointer for an alignment step from a buffer
// start: the start itself for 1, the next even address for 2, and for 4 to 64
// the next multiple strictly above the start (at most a whole step past it).
uintptr_t Kelto_PerformanceTestAlignedAddress(uintptr_t uStart, u32 uAlignment);

// A timed function or a group's end: a function of its own with an address of
// its own, never inlined into its caller nor merged with a look-alike.
#if defined(__clang__)
// clang has no noipa; it merges look-alike functions only when asked to.
#define KELTO_PERFORMANCETEST_TIMED __attribute__((noinline, used))
#else
#define KELTO_PERFORMANCETEST_TIMED __attribute__((noipa, used))
#endif

// The groups are constructed in this order whatever the order in which the
// linker takes their files: each file's objects at its own static-initialisation
// priority, lower first (after the log-file and memory managers, which the
// names are allocated from). The set-ups draw from the global random generator
// in this order too.
#define KELTO_PERFORMANCETEST_ORDER_MATRIXVECTOR3 1500
#define KELTO_PERFORMANCETEST_ORDER_MATRIXVECTOR4 1510
#define KELTO_PERFORMANCETEST_ORDER_MEMCPY 1520
#define KELTO_PERFORMANCETEST_ORDER_TRIG 1530

#define KELTO_PERFORMANCETEST_IN_FILE_ORDER __attribute__((init_priority(KELTO_PERFORMANCETEST_FILE_ORDER)))

#endif
