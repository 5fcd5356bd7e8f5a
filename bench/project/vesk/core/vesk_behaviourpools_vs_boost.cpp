#include <benchmark/benchmark.h>

#include <boost/pool/pool.hpp>

#include <chrono>
#include <new>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/pc/core/kelto_platform_memorymanagement.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "tests/support/vesk_test_nullbrainowner.h"

// The brain's three behaviour pools against boost::pool<> of the same element
// sizes: the same sequence of behaviours is built and released on both sides,
// 10,000 mixed create/destroy cycles over the three size classes per run.
// "ratio" is the brain's time over boost's; the target is at most 1.2.
// In the brain rows both sides do the brain's work around the memory: the
// size asked of the brain for each create, the pool that size selects, the
// brain's factory building the behaviour in place, and on release the
// behaviour's virtual destructor and the start of its most-derived object;
// only where the memory comes from and goes back to differs. Both reach the
// brain through a pointer to its base, so the brain's size and factory are
// virtual calls on both sides, as in the game. The first row starts every run
// from empty pools that hold no memory (boost's are purged after each run, as
// ours release each block its last element leaves); the second keeps one
// behaviour of each class alive on both sides, so the pools stay in use
// between runs. A third row times the pools alone, each side building the
// objects itself; it too starts every run from empty pools on both sides.
// The brain's own bookkeeping (the class byte it keeps on each behaviour, its
// pools' counts) is on our side only, as are the memory manager's fills of
// each block our pools take and release.
// Both sides run under the server's heap settings, made at process start as
// the server makes them.

namespace
{
const bool s_bHeapConfigured = Platform_MemoryConfigureHeap();
const u32 uCYCLES = 10000;
const u32 uLIVE = 200;

template <u32 SIZE> class SizedBehaviour : public Vesk_Behaviour
{
public:
    SizedBehaviour(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) { m_aucPad[0] = 1; }
    ~SizedBehaviour() override {}
    u8 m_aucPad[SIZE - sizeof(Vesk_Behaviour)];
};
typedef SizedBehaviour<Vesk_Brain::uSMALL_BEHAVIOUR_SIZE> SmallBehaviour;
typedef SizedBehaviour<Vesk_Brain::uMEDIUM_BEHAVIOUR_SIZE> MediumBehaviour;
typedef SizedBehaviour<Vesk_Brain::uLARGE_BEHAVIOUR_SIZE> LargeBehaviour;
const u32 auTYPES[3] = {6001, 6002, 6003};
const u32 auSIZES[3] = {sizeof(SmallBehaviour), sizeof(MediumBehaviour), sizeof(LargeBehaviour)};

Vesk_Behaviour* Construct(u32 uClass, void* pMemory, Vesk_Brain* pxBrain)
{
    switch (uClass)
    {
    case 0: return ::new (pMemory) SmallBehaviour(auTYPES[0], pxBrain);
    case 1: return ::new (pMemory) MediumBehaviour(auTYPES[1], pxBrain);
    default: return ::new (pMemory) LargeBehaviour(auTYPES[2], pxBrain);
    }
}

class BenchBrain : public Vesk_Brain
{
public:
    using Vesk_Brain::Vesk_Brain;
    u32 GetBehaviourSize(u32 uType) override { return uType >= 6001 && uType <= 6003 ? auSIZES[uType - 6001] : 0; }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override { return Construct(uType - 6001, pMemory, this); }
};

// The boost pool of a size, as the brain selects its own: 3 for none.
u32 BoostPoolForSize(u32 uSize)
{
    if (uSize == 0)
        return 3;
    return uSize <= Vesk_Brain::uSMALL_BEHAVIOUR_SIZE    ? 0
           : uSize <= Vesk_Brain::uMEDIUM_BEHAVIOUR_SIZE ? 1
           : uSize <= Vesk_Brain::uLARGE_BEHAVIOUR_SIZE  ? 2
                                                         : 3;
}

// One fixed sequence of (class, slot) steps, shared by both sides: mostly small
// behaviours, fewer medium ones, a few large ones, as trees have them.
struct Step
{
    u8 ucClass;
    u16 usSlot;
};
const std::vector<Step>& Steps()
{
    static std::vector<Step> s_axSteps;
    if (s_axSteps.empty())
    {
        u32 uSeed = 12345;
        for (u32 u = 0; u < uCYCLES; ++u)
        {
            uSeed = uSeed * 1664525u + 1013904223u;
            const u32 uRoll = (uSeed >> 16) % 100;
            const u8 ucClass = uRoll < 70 ? 0 : uRoll < 95 ? 1 : 2;
            s_axSteps.push_back({ucClass, static_cast<u16>((uSeed >> 4) % uLIVE)});
        }
    }
    return s_axSteps;
}

// Each cycle releases what a slot holds and builds a new behaviour there; the
// sum of the types built is the answer both sides must agree on.
template <typename Create, typename Destroy> u64 RunCycles(Create xCreate, Destroy xDestroy)
{
    Vesk_Behaviour* apxLive[uLIVE] = {};
    u64 uSum = 0;
    for (const Step& xStep : Steps())
    {
        Vesk_Behaviour*& rpxSlot = apxLive[xStep.usSlot];
        if (rpxSlot)
            xDestroy(rpxSlot);
        rpxSlot = xCreate(xStep.ucClass);
        uSum += rpxSlot ? rpxSlot->GetType() : 0;
    }
    for (Vesk_Behaviour*& rpx : apxLive)
        if (rpx)
            xDestroy(rpx);
    return uSum;
}

// Each side's nanoseconds per create/destroy cycle.
void ReportCycleTimes(benchmark::State& xState, double fOursSeconds, double fBoostSeconds)
{
    const double fCycles = static_cast<double>(xState.iterations()) * uCYCLES;
    xState.counters["ours_ns"] = fCycles > 0.0 ? fOursSeconds * 1e9 / fCycles : 0.0;
    xState.counters["boost_ns"] = fCycles > 0.0 ? fBoostSeconds * 1e9 / fCycles : 0.0;
}

// With bKeepOneOfEach one behaviour of each class stays alive on both sides from
// before the first run to after the last, as behaviours of live brains do in
// a game, so that the pools are never empty between runs and keep blocks; the
// other row starts every run from empty pools, which hold no memory.
template <bool bKeepOneOfEach> void RunBrainRow(benchmark::State& xState)
{
    Vesk_Brain::InitialiseStatic();
    Vesk_TestNullBrainOwner xOwner;
    BenchBrain xBrainObject(&xOwner);
    // Both sides reach the brain as the game does, through a pointer to its
    // base: a call on the object itself would be bound at compile time on
    // one side and through the table of virtual functions on the other.
    Vesk_Brain* pxBrain = &xBrainObject;
    benchmark::DoNotOptimize(pxBrain);
    Vesk_Brain& xBrain = *pxBrain;
    boost::pool<> axBoost[3] = {boost::pool<>(auSIZES[0], Vesk_Brain::uSMALL_BEHAVIOURS_PER_BLOCK,
                                              Vesk_Brain::uSMALL_BEHAVIOURS_PER_BLOCK),
                                boost::pool<>(auSIZES[1], Vesk_Brain::uMEDIUM_BEHAVIOURS_PER_BLOCK,
                                              Vesk_Brain::uMEDIUM_BEHAVIOURS_PER_BLOCK),
                                boost::pool<>(auSIZES[2], Vesk_Brain::uLARGE_BEHAVIOURS_PER_BLOCK,
                                              Vesk_Brain::uLARGE_BEHAVIOURS_PER_BLOCK)};
    Vesk_Behaviour* apxKeptBrain[3] = {};
    void* apKeptBoost[3] = {};
    const u32 uKept = bKeepOneOfEach ? 3 : 0;
    for (u32 u = 0; u < uKept; ++u)
    {
        apxKeptBrain[u] = xBrain.CreateBehaviour(auTYPES[u]);
        apKeptBoost[u] = axBoost[u].malloc();
    }
    double fBrainSeconds = 0.0, fBoostSeconds = 0.0;
    for (auto _ : xState)
    {
        auto xT0 = std::chrono::steady_clock::now();
        const u64 uBrainSum = RunCycles([&](u32 uClass) { return xBrain.CreateBehaviour(auTYPES[uClass]); },
                                        [&](Vesk_Behaviour*& rpx) { xBrain.DestroyBehaviour(rpx); });
        auto xT1 = std::chrono::steady_clock::now();
        const u64 uBoostSum = RunCycles(
            [&](u32 uClass) {
                const u32 uType = auTYPES[uClass];
                const u32 uPool = BoostPoolForSize(xBrain.GetBehaviourSize(uType));
                void* pMemory = uPool < 3 ? axBoost[uPool].malloc() : nullptr;
                return pMemory ? xBrain.CreateBehaviourHere(uType, pMemory) : nullptr;
            },
            [&](Vesk_Behaviour*& rpx) {
                const u32 uPool = BoostPoolForSize(xBrain.GetBehaviourSize(rpx->GetType()));
                void* pMemory = dynamic_cast<void*>(rpx);
                rpx->~Vesk_Behaviour();
                axBoost[uPool].free(pMemory);
                rpx = nullptr;
            });
        if (!bKeepOneOfEach)
            for (boost::pool<>& rxPool : axBoost)
                rxPool.purge_memory();
        auto xT2 = std::chrono::steady_clock::now();
        fBrainSeconds += std::chrono::duration<double>(xT1 - xT0).count();
        fBoostSeconds += std::chrono::duration<double>(xT2 - xT1).count();
        const u32 uLeft = Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() +
                          Vesk_Brain::GetNumLargeBehaviours();
        if (Kelto_BenchSidesDiffer(uBrainSum != uBoostSum || uLeft != uKept))
        {
            Kelto_BenchCheckFailed(xState, "the sides disagree: sums %llu and %llu, %u behaviours left",
                                   static_cast<unsigned long long>(uBrainSum),
                                   static_cast<unsigned long long>(uBoostSum), uLeft);
            break;
        }
    }
    for (u32 u = 0; u < uKept; ++u)
    {
        xBrain.DestroyBehaviour(apxKeptBrain[u]);
        axBoost[u].free(apKeptBoost[u]);
    }
    xState.counters["ratio"] = fBoostSeconds > 0.0 ? fBrainSeconds / fBoostSeconds : 0.0;
    ReportCycleTimes(xState, fBrainSeconds, fBoostSeconds);
    xState.SetItemsProcessed(xState.iterations() * uCYCLES);
    Vesk_Brain::ShutdownStatic();
}

void BM_BehaviourPools_OverBoostPool(benchmark::State& xState) { RunBrainRow<false>(xState); }
BENCHMARK(BM_BehaviourPools_OverBoostPool)->Unit(benchmark::kMicrosecond);

void BM_BehaviourPools_OverBoostPool_PoolsInUse(benchmark::State& xState) { RunBrainRow<true>(xState); }
BENCHMARK(BM_BehaviourPools_OverBoostPool_PoolsInUse)->Unit(benchmark::kMicrosecond);

// The same cycles with the brain's kind of pool used directly, each side
// building and destroying the same objects: the pools alone, without the
// brain's size lookup, factory call and counts.
void BM_MemPools_OverBoostPool(benchmark::State& xState)
{
    Vesk_TestNullBrainOwner xOwner;
    BenchBrain xBrain(&xOwner);
    const u32 uOptions = Kelto_MemPool::OPTION_SINGLE_THREAD | Kelto_MemPool::OPTION_KEEP_SPARE_BLOCK;
    Kelto_MemPool axPools[3] = {
        Kelto_MemPool(Vesk_Brain::uSMALL_BEHAVIOURS_PER_BLOCK, auSIZES[0], __FILE__, __LINE__, uOptions),
        Kelto_MemPool(Vesk_Brain::uMEDIUM_BEHAVIOURS_PER_BLOCK, auSIZES[1], __FILE__, __LINE__, uOptions),
        Kelto_MemPool(Vesk_Brain::uLARGE_BEHAVIOURS_PER_BLOCK, auSIZES[2], __FILE__, __LINE__, uOptions)};
    boost::pool<> axBoost[3] = {boost::pool<>(auSIZES[0], Vesk_Brain::uSMALL_BEHAVIOURS_PER_BLOCK,
                                              Vesk_Brain::uSMALL_BEHAVIOURS_PER_BLOCK),
                                boost::pool<>(auSIZES[1], Vesk_Brain::uMEDIUM_BEHAVIOURS_PER_BLOCK,
                                              Vesk_Brain::uMEDIUM_BEHAVIOURS_PER_BLOCK),
                                boost::pool<>(auSIZES[2], Vesk_Brain::uLARGE_BEHAVIOURS_PER_BLOCK,
                                              Vesk_Brain::uLARGE_BEHAVIOURS_PER_BLOCK)};
    double fOursSeconds = 0.0, fBoostSeconds = 0.0;
    for (auto _ : xState)
    {
        auto xT0 = std::chrono::steady_clock::now();
        const u64 uOursSum = RunCycles(
            [&](u32 uClass) {
                void* pMemory = axPools[uClass].Allocate();
                return pMemory ? Construct(uClass, pMemory, &xBrain) : nullptr;
            },
            [&](Vesk_Behaviour*& rpx) {
                const u32 uClass = rpx->GetType() - 6001;
                rpx->~Vesk_Behaviour();
                axPools[uClass].Deallocate(rpx);
                rpx = nullptr;
            });
        auto xT1 = std::chrono::steady_clock::now();
        const u64 uBoostSum = RunCycles(
            [&](u32 uClass) {
                void* pMemory = axBoost[uClass].malloc();
                return pMemory ? Construct(uClass, pMemory, &xBrain) : nullptr;
            },
            [&](Vesk_Behaviour*& rpx) {
                const u32 uClass = rpx->GetType() - 6001;
                rpx->~Vesk_Behaviour();
                axBoost[uClass].free(rpx);
                rpx = nullptr;
            });
        for (boost::pool<>& rxPool : axBoost)
            rxPool.purge_memory();
        auto xT2 = std::chrono::steady_clock::now();
        fOursSeconds += std::chrono::duration<double>(xT1 - xT0).count();
        fBoostSeconds += std::chrono::duration<double>(xT2 - xT1).count();
        const bool bEmpty = axPools[0].IsEmpty() && axPools[1].IsEmpty() && axPools[2].IsEmpty();
        if (Kelto_BenchSidesDiffer(uOursSum != uBoostSum || !bEmpty))
        {
            Kelto_BenchCheckFailed(xState, "the sides disagree: sums %llu and %llu, pools %s",
                                   static_cast<unsigned long long>(uOursSum),
                                   static_cast<unsigned long long>(uBoostSum), bEmpty ? "empty" : "not empty");
            break;
        }
    }
    xState.counters["ratio"] = fBoostSeconds > 0.0 ? fOursSeconds / fBoostSeconds : 0.0;
    ReportCycleTimes(xState, fOursSeconds, fBoostSeconds);
    xState.SetItemsProcessed(xState.iterations() * uCYCLES);
}
BENCHMARK(BM_MemPools_OverBoostPool)->Unit(benchmark::kMicrosecond);
} // namespace

KELTO_BENCH_MAIN()
