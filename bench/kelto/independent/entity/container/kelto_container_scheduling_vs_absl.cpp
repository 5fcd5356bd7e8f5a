// The client-instance scheduling lists that every container update walks: 1,024 instances (one
// client interface each) registered for OnTick() in a random order, one dispatch pass over the
// list, then unregistered in another random order.
// Our side is Kelto_Container_System's sorted list; the reference keeps the same identifiers in
// an absl::btree_set with the same ordering, walks it resolving each identifier through the same
// interface look-up and calls the same OnTick(), and erases them in the same order. Both sides
// must hold the same entries and visit them in the same order. "ratio" is our time over the
// reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/btree_set.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container_system.h"

namespace
{
const u32 uINSTANCES = 1024;

std::vector<u32> g_auVisited;

class TickedInstance : public Kelto_ClientContainerInstance
{
public:
    TickedInstance(Kelto_ContainerInterface_ClientInstance* pxInterface, u32 uUniqueID)
        : Kelto_ClientContainerInstance(nullptr, pxInterface, nullptr)
    {
        SetUniqueID(uUniqueID);
    }
    void OnTick() override { g_auVisited.push_back(GetUniqueID()); }
};

struct Fixture
{
    Fixture()
    {
        std::mt19937 xRandom(212);
        for (u32 u = 0; u < uINSTANCES; ++u)
        {
            apxInterfaces.push_back(std::make_unique<Kelto_ContainerInterface_ClientInstance>());
            apxInstances.push_back(std::make_unique<TickedInstance>(apxInterfaces.back().get(), (u << 8) | 1u));
            axIDs.push_back(Kelto_ContainerInstanceIdentifier(apxInterfaces.back()->GetHandle(), (u << 8) | 1u, 0));
        }
        axRegisterOrder = axIDs;
        std::shuffle(axRegisterOrder.begin(), axRegisterOrder.end(), xRandom);
        axUnregisterOrder = axIDs;
        std::shuffle(axUnregisterOrder.begin(), axUnregisterOrder.end(), xRandom);
        g_auVisited.reserve(uINSTANCES);
    }
    std::vector<std::unique_ptr<Kelto_ContainerInterface_ClientInstance>> apxInterfaces;
    std::vector<std::unique_ptr<TickedInstance>> apxInstances;
    std::vector<Kelto_ContainerInstanceIdentifier> axIDs;
    std::vector<Kelto_ContainerInstanceIdentifier> axRegisterOrder;
    std::vector<Kelto_ContainerInstanceIdentifier> axUnregisterOrder;
};

// What a side did: the number held after registering, whether each was found held, the visits.
struct Outcome
{
    u32 uHeld = 0;
    bool bAllFound = true;
    std::vector<u32> auVisited;
    u32 uLeft = 0;
};

void RunOurs(const Fixture& rx, Outcome& rxOut, bool bCheck)
{
    for (const Kelto_ContainerInstanceIdentifier& x : rx.axRegisterOrder)
        Kelto_Container_System::RegisterForTick(x);
    if (bCheck)
    {
        rxOut.uHeld = Kelto_Container_System::GetNumTick();
        for (const Kelto_ContainerInstanceIdentifier& x : rx.axIDs)
            rxOut.bAllFound = rxOut.bAllFound && Kelto_Container_System::IsRegisteredForTick(x);
    }
    g_auVisited.clear();
    Kelto_Container_System::UpdateTick();
    if (bCheck)
        rxOut.auVisited = g_auVisited;
    for (const Kelto_ContainerInstanceIdentifier& x : rx.axUnregisterOrder)
        Kelto_Container_System::UnregisterForTick(x);
    rxOut.uLeft = Kelto_Container_System::GetNumTick();
}

void RunReference(const Fixture& rx, Outcome& rxOut, bool bCheck)
{
    absl::btree_set<Kelto_ContainerInstanceIdentifier> xSet;
    for (const Kelto_ContainerInstanceIdentifier& x : rx.axRegisterOrder)
        xSet.insert(x);
    if (bCheck)
    {
        rxOut.uHeld = (u32)xSet.size();
        for (const Kelto_ContainerInstanceIdentifier& x : rx.axIDs)
            rxOut.bAllFound = rxOut.bAllFound && xSet.contains(x);
    }
    g_auVisited.clear();
    for (auto it = xSet.begin(); it != xSet.end();)
    {
        Kelto_ContainerInterface_ClientInstance* pxInterface = Kelto_Container_System::FindInterface(it->m_xHandle);
        Kelto_ClientContainerInstance* pxInstance = pxInterface ? pxInterface->FindPartInstance(it->m_uUniqueID) : nullptr;
        if (!pxInstance)
        {
            it = xSet.erase(it);
            continue;
        }
        pxInstance->OnTick();
        ++it;
    }
    if (bCheck)
        rxOut.auVisited = g_auVisited;
    for (const Kelto_ContainerInstanceIdentifier& x : rx.axUnregisterOrder)
        xSet.erase(x);
    rxOut.uLeft = (u32)xSet.size();
}

void BM_TickListRegisterDispatchUnregister_OverBtreeSet(benchmark::State& xState)
{
    Kelto_Container_System::Reset();
    Fixture xFixture;
    double fOurs = 0.0, fReference = 0.0;
    bool bFirst = true;
    for (auto _ : xState)
    {
        Outcome xOurs, xReference;
        const auto xT0 = std::chrono::steady_clock::now();
        RunOurs(xFixture, xOurs, bFirst);
        const auto xT1 = std::chrono::steady_clock::now();
        RunReference(xFixture, xReference, bFirst);
        const auto xT2 = std::chrono::steady_clock::now();
        if (bFirst &&
            Kelto_BenchSidesDiffer(xOurs.uHeld != uINSTANCES || xReference.uHeld != uINSTANCES || !xOurs.bAllFound ||
                                   !xReference.bAllFound || xOurs.auVisited != xReference.auVisited ||
                                   xOurs.auVisited.size() != uINSTANCES || xOurs.uLeft != 0 || xReference.uLeft != 0))
        {
            Kelto_BenchCheckFailed(xState, "the two sides held or visited different entries");
            break;
        }
        bFirst = false;
        fOurs += std::chrono::duration<double>(xT1 - xT0).count();
        fReference += std::chrono::duration<double>(xT2 - xT1).count();
    }
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.SetItemsProcessed(xState.iterations() * uINSTANCES);
}
BENCHMARK(BM_TickListRegisterDispatchUnregister_OverBtreeSet);
} // namespace

KELTO_BENCH_MAIN()
