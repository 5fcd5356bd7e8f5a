#include "kelto/independent/unittest/kelto_performancetest.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_logfile.h"

namespace
{
constinit Kelto_PerformanceTestRegistry g_xPerformanceTestRegistry;
} // namespace

// ---------------------------------------------------------------------------

Kelto_PerformanceTestRegistry& Kelto_PerformanceTestRegistry::GetInstance()
{
    return g_xPerformanceTestRegistry;
}

void Kelto_PerformanceTestRegistry::Register(Kelto_PerformanceTest* pxTest)
{
    GetInstance().Add(pxTest);
}

void Kelto_PerformanceTestRegistry::RunAll()
{
    GetInstance().RunAllTests();
}

void Kelto_PerformanceTestRegistry::Add(Kelto_PerformanceTest* pxTest)
{
    if (m_pxHead)
        pxTest->SetNext(m_pxHead);
    m_pxHead = pxTest;
}

void Kelto_PerformanceTestRegistry::RunAllTests()
{
    for (Kelto_PerformanceTest* pxTest = m_pxHead; pxTest; pxTest = pxTest->GetNext())
    {
        if (pxTest->IsDummy())
            continue;
        // The monotonic ticks, not the frame-relative time: that one stops at
        // its cap and would hide all or part of a run that ends late in a frame.
        const u64 uStart = Kelto_Timers::GetPerformanceTicks();
        pxTest->Run();
        const u64 uEnd = Kelto_Timers::GetPerformanceTicks();
        const double dMilliseconds =
            static_cast<double>(Kelto_Timers::PerformanceTicksToSeconds(uEnd - uStart)) * 1000.0;
        Kelto_DebugPrintf("test %s took %.03f milliseconds\n", pxTest->GetName(), dMilliseconds);
    }

    Kelto_PerformanceTest* pxCurrent = FindNextByCodeAddress(0);
    while (pxCurrent)
    {
        const uintptr_t uAddress = pxCurrent->GetCodeAddress();
        Kelto_PerformanceTest* pxNext = FindNextByCodeAddress(uAddress);
        if (!pxNext)
            break;
        if (!pxCurrent->IsDummy())
        {
            const u32 uSize = static_cast<u32>(pxNext->GetCodeAddress() - uAddress);
            Kelto_DebugPrintf("test '%s' code size = %u bytes\n", pxCurrent->GetName(), uSize);
        }
        pxCurrent = pxNext;
    }
}

Kelto_PerformanceTest* Kelto_PerformanceTestRegistry::FindNextByCodeAddress(uintptr_t uAfter) const
{
    // Full-width addresses: cut to 32 bits they would order and measure code
    // above 4 GiB wrongly.
    uintptr_t uBest = 0;
    Kelto_PerformanceTest* pxBest = nullptr;
    for (Kelto_PerformanceTest* pxTest = m_pxHead; pxTest; pxTest = pxTest->GetNext())
    {
        const uintptr_t uAddress = pxTest->GetCodeAddress();
        if (uAddress > uAfter && (uBest == 0 || uAddress < uBest))
        {
            uBest = uAddress;
            pxBest = pxTest;
        }
    }
    return pxBest;
}

// ---------------------------------------------------------------------------

Kelto_PerformanceTest::Kelto_PerformanceTest(const Kelto_String& xName, Kelto_PerformanceTestRegistry& xRegistry)
    : m_xName(xName), m_pxNext(nullptr)
{
    xRegistry.Add(this);
}

Kelto_PerformanceTest::Kelto_PerformanceTest(const Kelto_String& xName) : m_xName(xName), m_pxNext(nullptr)
{
    Kelto_PerformanceTestRegistry::Register(this);
}

Kelto_PerformanceTest::~Kelto_PerformanceTest() = default;

Kelto_PerformanceTestDummy::Kelto_PerformanceTestDummy(void (*pfGroupEnd)())
    : Kelto_PerformanceTest(Kelto_String("dummy")), m_pfGroupEnd(pfGroupEnd)
{
}

Kelto_PerformanceTestDummy::Kelto_PerformanceTestDummy(void (*pfGroupEnd)(), Kelto_PerformanceTestRegistry& xRegistry)
    : Kelto_PerformanceTest(Kelto_String("dummy"), xRegistry), m_pfGroupEnd(pfGroupEnd)
{
}

// ---------------------------------------------------------------------------

void Kelto_RunAllPerformanceTests()
{
    Kelto_PerformanceTestRegistry::RunAll();
}
