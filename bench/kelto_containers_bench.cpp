// Hashed-list lookup by GUID and classified-list walks over 10,000 members,
// each timed against the standard container doing the same work. The
// "ratio" counter is engine time over standard time (below 1: faster). Each row checks that
// both sides found the same members, or walked members of the same GUID sum.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/core/kelto_hashedlist.h"

namespace
{
const u32 NUM_MEMBERS = 10000;
const u32 NUM_CLASSIFICATIONS = 40;

// Supplies the member functions the lists and walks here work with. IsMarkedForDestruction is
// constant false, so the vector walks test it as a filter but never skip a member.
struct Member
{
    Member(u32 uGuid, u16 uClass) : m_uGuid(uGuid), m_uClass(uClass) {}
    virtual ~Member() {}
    virtual void PreDestructionShutdown() {}
    u32 GetGuid() const { return m_uGuid; }
    u16 GetClassification() const { return m_uClass; }
    bool IsMarkedForDestruction() const { return false; }
    u32 m_uGuid;
    u16 m_uClass;
};

typedef std::chrono::steady_clock Clock;

double Seconds(Clock::time_point xStart) { return std::chrono::duration<double>(Clock::now() - xStart).count(); }

// The GUIDs run from 1000 to 10999 without duplicates, and the fixed seed repeats the same
// classifications on every run. Callers store pointers to the elements, so the returned vector
// must not grow or be reordered while a list or map refers to it.
std::vector<Member> MakeMembers()
{
    std::vector<Member> xMembers;
    xMembers.reserve(NUM_MEMBERS);
    std::mt19937 xRandom(5);
    // GUIDs are handed out in sequence by the engine.
    for (u32 u = 0; u < NUM_MEMBERS; ++u)
        xMembers.emplace_back(1000 + u, static_cast<u16>(xRandom() % NUM_CLASSIFICATIONS));
    return xMembers;
}

// Takes total seconds and the number of operations each side did: 0.002 s over 100,000 operations
// is 20 ns. dOps must not be zero.
void Report(benchmark::State& rxState, double dKelto, double dStd, double dOps)
{
    rxState.counters["kelto_ns"] = dKelto * 1e9 / dOps;
    rxState.counters["std_ns"] = dStd * 1e9 / dOps;
    rxState.counters["ratio"] = dStd > 0.0 ? dKelto / dStd : 0.0;
}

void BM_HashedList_FindByGuid_vs_UnorderedMap(benchmark::State& rxState)
{
    // Read as a power of two, 10 gives 1,024 bins, about ten members to a bin, and 14 gives 16,384
    // bins, more than there are members.
    const u32 uLog2Bins = static_cast<u32>(rxState.range(0));
    std::vector<Member> xMembers = MakeMembers();
    Kelto_HashedList<Member> xList(uLog2Bins);
    std::unordered_map<u32, Member*> xMap;
    for (Member& rxMember : xMembers)
    {
        xList.AddToList(&rxMember, true);
        xMap.emplace(rxMember.GetGuid(), &rxMember);
    }
    std::vector<u32> xQueries;
    for (const Member& rxMember : xMembers)
        xQueries.push_back(rxMember.GetGuid());
    // Shuffling keeps the lookups from following insertion order, and the fixed seed keeps that
    // order the same from run to run. Each query is a GUID that was added, so only successful
    // lookups are timed.
    std::shuffle(xQueries.begin(), xQueries.end(), std::mt19937(9));
    // Checked by pointer before any timing. The map holds every queried GUID, so find never
    // returns end() and its second can be read directly.
    u32 uDiffering = 0;
    for (u32 uGuid : xQueries)
        uDiffering += xList.FindEntity(uGuid) != xMap.find(uGuid)->second ? 1u : 0u;
    if (Kelto_BenchSidesDiffer(uDiffering != 0))
    {
        Kelto_BenchCheckFailed(rxState, "%u of %u GUIDs found different members", uDiffering,
                               static_cast<u32>(xQueries.size()));
        // The loop has no step of its own: RemoveCurrent has to move the iterator on. The members
        // belong to xMembers, and the list is emptied on this early way out just as it is at the
        // end.
        for (Kelto_HashedList_RemovingIt<Member> xIt(&xList); !xIt.IsFinished();)
            xIt.RemoveCurrent();
        return;
    }

    double dKelto = 0.0, dStd = 0.0, dOps = 0.0;
    for (auto _ : rxState)
    {
        // Each clock interval covers all 10,000 lookups, so the cost of reading the clock is
        // spread thinly over them.
        Clock::time_point xStart = Clock::now();
        for (u32 uGuid : xQueries)
            benchmark::DoNotOptimize(xList.FindEntity(uGuid));
        dKelto += Seconds(xStart);
        xStart = Clock::now();
        for (u32 uGuid : xQueries)
            benchmark::DoNotOptimize(xMap.find(uGuid)->second);
        dStd += Seconds(xStart);
        dOps += static_cast<double>(xQueries.size());
    }
    Report(rxState, dKelto, dStd, dOps);
    for (Kelto_HashedList_RemovingIt<Member> xIt(&xList); !xIt.IsFinished();)
        xIt.RemoveCurrent();
}
BENCHMARK(BM_HashedList_FindByGuid_vs_UnorderedMap)->Arg(10)->Arg(14);

void BM_ClassifiedList_Walk_vs_Vector(benchmark::State& rxState)
{
    Kelto_ClassifiedList_System::Initialise();
    std::vector<Member> xMembers = MakeMembers();
    {
        // The inner block makes the list's destructor run before
        // Kelto_ClassifiedList_System::Shutdown; without it the list would outlive the system it
        // was created under.
        Kelto_Classified_List<Member> xList(10);
        std::vector<Member*> xVector;
        for (Member& rxMember : xMembers)
        {
            xList.AddToList(&rxMember, true);
            xVector.push_back(&rxMember);
        }
        // The engine's walks switch per-classification handlers where the
        // classification changes: both walks do that bookkeeping.
        double dKelto = 0.0, dStd = 0.0, dOps = 0.0;
        for (auto _ : rxState)
        {
            Clock::time_point xStart = Clock::now();
            // No u16 classification can equal 0xFFFFFFFF, so the first member always counts as a
            // switch. Classifications 3, 3, 7 give two switches.
            u32 uSum = 0, uSwitches = 0, uLast = 0xFFFFFFFF;
            for (Kelto_Classified_List_It<Member> xIt(&xList, true); !xIt.Done(); xIt.Next())
            {
                Member* pxMember = xIt.GetCurrent();
                if (pxMember->GetClassification() != uLast)
                {
                    uLast = pxMember->GetClassification();
                    ++uSwitches;
                }
                uSum += pxMember->GetGuid();
            }
            benchmark::DoNotOptimize(uSum + uSwitches);
            dKelto += Seconds(xStart);
            // Saved because the second walk reuses uSum.
            const u32 uKeltoSum = uSum;

            xStart = Clock::now();
            uSum = 0, uSwitches = 0, uLast = 0xFFFFFFFF;
            // The vector keeps insertion order, where the classifications are random, so
            // neighbours differ about 39 times in 40.
            for (Member* pxMember : xVector)
            {
                if (pxMember->IsMarkedForDestruction())
                    continue;
                if (pxMember->GetClassification() != uLast)
                {
                    uLast = pxMember->GetClassification();
                    ++uSwitches;
                }
                uSum += pxMember->GetGuid();
            }
            benchmark::DoNotOptimize(uSum + uSwitches);
            dStd += Seconds(xStart);
            // Added before the check, so a mismatch in the first iteration still leaves Report a
            // non-zero divisor.
            dOps += NUM_MEMBERS;
            // Only the GUID sums are compared, since they do not depend on the order of the walk;
            // the switch counts do. A full walk sums to 59,995,000, which fits in a u32. Both
            // times have been taken by now, so the check adds to neither.
            if (Kelto_BenchSidesDiffer(uKeltoSum != uSum))
            {
                Kelto_BenchCheckFailed(rxState, "the walks' GUID sums differ: %u and %u", uKeltoSum, uSum);
                // Marking the row does not leave the loop by itself. A break, not a return, lets
                // Clear and Shutdown still run.
                break;
            }
        }
        Report(rxState, dKelto, dStd, dOps);
        xList.Clear();
    }
    Kelto_ClassifiedList_System::Shutdown();
}
BENCHMARK(BM_ClassifiedList_Walk_vs_Vector);

// The same comparison as the classified walk but without the switch bookkeeping, so each step is
// little more than the advance and one addition.
void BM_HashedList_Walk_vs_Vector(benchmark::State& rxState)
{
    std::vector<Member> xMembers = MakeMembers();
    Kelto_HashedList<Member> xList(10);
    std::vector<Member*> xVector;
    for (Member& rxMember : xMembers)
    {
        xList.AddToList(&rxMember, true);
        xVector.push_back(&rxMember);
    }
    double dKelto = 0.0, dStd = 0.0, dOps = 0.0;
    for (auto _ : rxState)
    {
        Clock::time_point xStart = Clock::now();
        u32 uSum = 0;
        for (Kelto_HashedList_It<Member> xIt(&xList, true); !xIt.IsFinished(); xIt.Next())
            uSum += xIt.GetCurrent()->GetGuid();
        benchmark::DoNotOptimize(uSum);
        dKelto += Seconds(xStart);
        const u32 uKeltoSum = uSum;
        xStart = Clock::now();
        uSum = 0;
        // The filter is tested here by hand, so that the plain vector also pays for a check on
        // each member.
        for (Member* pxMember : xVector)
            if (!pxMember->IsMarkedForDestruction())
                uSum += pxMember->GetGuid();
        benchmark::DoNotOptimize(uSum);
        dStd += Seconds(xStart);
        dOps += NUM_MEMBERS;
        if (Kelto_BenchSidesDiffer(uKeltoSum != uSum))
        {
            Kelto_BenchCheckFailed(rxState, "the walks' GUID sums differ: %u and %u", uKeltoSum, uSum);
            // Leaves only the loop, so the list is still cleared below while its members exist.
            break;
        }
    }
    Report(rxState, dKelto, dStd, dOps);
    xList.Clear();
}
BENCHMARK(BM_HashedList_Walk_vs_Vector);
} // namespace

// A failed row does not stop the later ones; the failure shows in the exit status once all have
// run.
KELTO_BENCH_MAIN()
