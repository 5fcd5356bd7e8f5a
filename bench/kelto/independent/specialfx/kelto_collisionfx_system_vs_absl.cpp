// Collision-effect frames on a server: 600 frames of 1/30 s, each with 256 contact reports over
// 64 live pairs (seeded; the live window moves on by one pair every 8 frames, so pairs stop
// being reported and expire 2 s later), and one client-update pack every 0.09 s.
// Our side is Kelto_CollisionFX_System's frame update (its 16-row table of pooled entries and their lookup index,
// the one-report-per-pair-and-frame rule, the deadline-driven expiry) and its pack of up to 32
// records. The reference keeps the same entries in absl::flat_hash_map keyed by the normalised
// (GUID 1, GUID 2, type), with the same lookups, inserts, touches and expiries, and packs the
// same records. Both sides must create, touch and expire the same numbers of entries over the
// run (checked once before timing). "ratio" is our time over the reference's (target at most
// 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/specialfx/kelto_cfx_effect.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"

namespace
{
// The run covers 20 s of game time. The window's first pair goes from 0 to 74, so 138 different
// pairs can appear.
const u32 uFRAMES = 600;
const u32 uREPORTS_PER_FRAME = 256;
const u32 uLIVE_PAIRS = 64;
const u32 uPAIR_STEP_FRAMES = 8;
const float fFRAME_SECONDS = 1.0f / 30.0f;
// Two frames come to 0.067 s and three to 0.1 s, so a pack falls on every third frame, 200 in a
// run.
const float fPACK_SECONDS = 0.09f;
// The reference's entry lifetime. The count check depends on it matching the lifetime the system
// gives its own entries.
const float fLINGER = 2.0f;

struct Counts
{
    u64 uCreated = 0;
    u64 uTouched = 0;
    u64 uExpired = 0;
    bool operator!=(const Counts& x) const
    {
        return uCreated != x.uCreated || uTouched != x.uTouched || uExpired != x.uExpired;
    }
};
// The system creates the effects through a factory, so they count into a global rather than into
// the fixture.
Counts g_xOurs;

// An effect with no parts: what the table does, not what particles and sounds cost.
class CountingEffect : public Kelto_CFX_Effect
{
public:
    // Creation is counted by the constructor and expiry by the destructor, so the totals follow
    // the effect's real lifetime. Anything else that destroys effects, such as a reset, is counted
    // as well.
    CountingEffect() : Kelto_CFX_Effect(0) { ++g_xOurs.uCreated; }
    ~CountingEffect() override { ++g_xOurs.uExpired; }
    void Start(const Kelto_Physics_CollisionFXReport&) override { SetActive(true); }
    void Update(const Kelto_Physics_CollisionFXReport&) override { ++g_xOurs.uTouched; }
    void Stop(bool) override { SetActive(false); }
};

class BenchCFXSystem : public Kelto_CollisionFX_System
{
public:
    static Kelto_CollisionFX_System* Create() { return new BenchCFXSystem(); }
    // Nothing here deletes the effect; its destruction by the system is what adds to uExpired.
    Kelto_CFX_Effect* CreateEffect(const Kelto_Physics_CollisionFXReport&, s32) override { return new CountingEffect(); }
};

// Time stands still unless it is moved by hand, so expiry falls on the same frames whatever the
// machine's speed. One tick is a nanosecond. A sleep jumps straight to its deadline and never goes
// backwards, and a yield adds one tick so that a loop waiting on the clock still gets on.
class BenchClock : public Kelto_TimerClock
{
public:
    s64 GetTicks() override { return m_iNow; }
    f32 GetFrequency() override { return 1.0e9f; }
    void SleepUntil(s64 iDeadline) override { m_iNow = std::max(m_iNow, iDeadline); }
    void Yield() override { ++m_iNow; }
    s64 m_iNow = 1000000000;
};

// A second GUID of 0 marks a contact with the world.
struct Pair
{
    u32 uGuid1;
    u32 uGuid2;
};

// Equality depends on the order of the GUIDs, so they must be sorted before a key is built. The
// hash has to cover the same fields as the comparison.
struct Key
{
    u32 uGuid1, uGuid2;
    s32 iType;
    bool operator==(const Key& x) const { return uGuid1 == x.uGuid1 && uGuid2 == x.uGuid2 && iType == x.iType; }
    template <class H> friend H AbslHashValue(H h, const Key& x) { return H::combine(std::move(h), x.uGuid1, x.uGuid2, x.iType); }
};

struct Value
{
    float fLast;
    float fDestroy;
    bool bActive;
};

struct Reference
{
    absl::flat_hash_map<Key, Value> xEntries;
    // No entry expires before this time. It may be too early, which costs one extra sweep, but
    // must not be too late.
    float fNextCheck = Kelto_CollisionFX_System::fNO_CHECK;
    Counts xCounts;

    void Frame(float fNow)
    {
        for (const Kelto_Physics_CollisionFXReport* px = Kelto_Physics_CollisionFXReport::GetFirst(); px; px = px->GetNext())
        {
            // The same classification: fast enough, and an impact rather than a graze.
            const Kelto_AVector3& xV = px->GetVelocity();
            const Kelto_AVector3& xN = px->GetNormal();
            const float fSpeed = std::sqrt(xV.x * xV.x + xV.y * xV.y + xV.z * xV.z);
            if (Kelto_CollisionFX_Tuning::m_fMinSpeed > fSpeed)
                continue;
            // The cosine of the angle between velocity and normal, with a guard against dividing
            // by zero. For the reports made here, velocity (0, -4, 0) and normal (0, 1, 0) give
            // |-4 / 4| = 1, a head-on impact.
            if (fSpeed > 0.0f &&
                std::fabs((xV.x * xN.x + xV.y * xN.y + xV.z * xN.z) / fSpeed) < Kelto_CollisionFX_Tuning::m_fImpactCosine)
                continue;
            u32 uA = px->GetFirstGuid(), uB = px->GetSecondGuid();
            // The larger GUID goes first, so (2005, 5015) and (5015, 2005) find the same entry. A
            // world contact keeps its 0 in second place.
            if (uB > uA)
                std::swap(uA, uB);
            auto it = xEntries.find(Key{uA, uB, 0});
            if (it != xEntries.end())
            {
                // Exact comparison works because fLast was copied from this same fNow earlier in
                // the frame. With at most 64 different pairs, at least 192 of a frame's 256
                // reports are repeats.
                if (it->second.fLast == fNow)
                    continue;
                it->second.fLast = fNow;
                it->second.fDestroy = fNow + fLINGER;
                ++xCounts.uTouched;
            }
            else
            {
                xEntries.emplace(Key{uA, uB, 0}, Value{fNow, fNow + fLINGER, true});
                ++xCounts.uCreated;
            }
            // A touch moves the entry's own deadline but leaves an earlier check time alone; the
            // next sweep works out the true minimum.
            fNextCheck = std::min(fNextCheck, fNow + fLINGER);
        }
        if (fNow < fNextCheck)
            return;
        // Rebuilt from the survivors during the sweep. Without this reset the old, passed time
        // would remain the minimum and every later frame would sweep.
        fNextCheck = Kelto_CollisionFX_System::fNO_CHECK;
        for (auto it = xEntries.begin(); it != xEntries.end();)
        {
            // Reports are handled before this sweep, so a pair touched this frame already has a
            // deadline 2 s ahead. One last touched at 10.0 goes in the first frame at or after
            // 12.0.
            if (fNow >= it->second.fDestroy)
            {
                ++xCounts.uExpired;
                // Erasing invalidates the erased iterator, so it is advanced before the call.
                xEntries.erase(it++);
                continue;
            }
            fNextCheck = std::min(fNextCheck, it->second.fDestroy);
            ++it;
        }
    }
    void Pack(Kelto_BitPacker& rxPacker)
    {
        Kelto_CollisionFX_ClientUpdate xUpdate;
        for (auto it = xEntries.begin(); it != xEntries.end() && xUpdate.m_uNumEntries < 32; ++it)
        {
            if (!it->second.bActive)
                continue;
            Kelto_CollisionFX_ClientUpdateEntry& rx = xUpdate.m_axEntries[xUpdate.m_uNumEntries++];
            rx.m_uGuid1 = it->first.uGuid1;
            rx.m_uGuid2 = it->first.uGuid2;
            rx.m_iType = it->first.iType;
            rx.m_uFlags = KELTO_CFX_ACTIVE;
        }
        // An empty update writes no bits at all.
        if (xUpdate.m_uNumEntries != 0)
            xUpdate.Pack(rxPacker);
    }
    void Clear()
    {
        xEntries.clear();
        fNextCheck = Kelto_CollisionFX_System::fNO_CHECK;
        xCounts = Counts();
    }
};

struct Fixture
{
    Fixture()
    {
        // The clock goes in before the timers start, so their first reading already comes from it.
        Kelto_Timers::SetClock(&xClock);
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_Timers::Reset();
        Kelto_Network_InitParams xParams;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = [](Kelto_Message*) {};
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        Kelto_Network::Initialise(xParams);
        // Set before Initialise, so that the factory is in place when the system starts up.
        Kelto_CollisionFX_System::SetProjectFactory(&BenchCFXSystem::Create);
        Kelto_CollisionFX_System::Initialise();
        // Each frame's reports: pairs of the live window, a quarter of them world contacts.
        std::mt19937 xRandom(231);
        // The frames are built in advance, which keeps random numbers and allocation out of the
        // timing and lets each run replay the same reports.
        for (u32 uFrame = 0; uFrame < uFRAMES; ++uFrame)
        {
            std::vector<Pair> ax;
            // Frames 0 to 7 use pairs 0 to 63 and frame 8 moves on to 1 to 64. Pair 0 is then no
            // longer reported and its entry runs out.
            const u32 uFirst = uFrame / uPAIR_STEP_FRAMES;
            for (u32 u = 0; u < uREPORTS_PER_FRAME; ++u)
            {
                const u32 uPair = uFirst + xRandom() % uLIVE_PAIRS;
                const u32 uGuid = 2000 + uPair;
                // Pair 5 becomes GUIDs 2005 and 5015, while pair 4 is a world contact of 2004. The
                // two ranges do not overlap, so different pairs cannot share a key.
                const u32 uOther = (uPair % 4 == 0) ? 0 : 5000 + uPair * 3;
                // Two-body pairs come in either order.
                if (uOther != 0 && xRandom() % 2)
                    ax.push_back(Pair{uOther, uGuid});
                else
                    ax.push_back(Pair{uGuid, uOther});
            }
            aaxFrames.push_back(ax);
        }
    }
    ~Fixture()
    {
        Kelto_CollisionFX_System::Shutdown();
        Kelto_CollisionFX_System::SetProjectFactory(nullptr);
        Kelto_Network::Shutdown();
        Kelto_Timers::Shutdown();
        // The clock is a member and is destroyed after this body, so the timers must let go of it
        // here.
        Kelto_Timers::SetClock(nullptr);
        Kelto_Timers::Reset();
    }
    static void AddReports(const std::vector<Pair>& ax)
    {
        const Kelto_Vector_3 xPosition(1.0f, 2.0f, 3.0f), xVelocity(0.0f, -4.0f, 0.0f), xNormal(0.0f, 1.0f, 0.0f);
        for (const Pair& x : ax)
        {
            if (x.uGuid2 == 0)
                Kelto_Physics_CollisionFXReport::AddEnvironmentReport(xPosition, xVelocity, xNormal, x.uGuid1, 1, 0);
            else
                Kelto_Physics_CollisionFXReport::AddTwoBodyReport(xPosition, xVelocity, x.uGuid1, 1, x.uGuid2, 2, xNormal);
        }
    }
    // The whole run; each side's time is added to its total.
    void Run(double& rfOurs, double& rfReference)
    {
        // The reset comes before the counts are cleared, so effects left from the previous run are
        // not counted as expiries of this one.
        Kelto_CollisionFX_System::Reset();
        g_xOurs = Counts();
        xReference.Clear();
        Kelto_BitPacker& rxPacker = Kelto_CollisionFX_System::GetInstance()->GetBitPacker();
        Kelto_BitPacker xReferencePacker(Kelto_CollisionFX_System::uBITPACKER_SIZE);
        float fSincePack = 0.0f;
        for (const std::vector<Pair>& ax : aaxFrames)
        {
            // The clock moves before the platform update, so this frame's game time includes the
            // step of about 33.3 million ticks.
            xClock.m_iNow += (s64)(fFRAME_SECONDS * 1.0e9f);
            Platform_Update();
            AddReports(ax);
            fSincePack += fFRAME_SECONDS;
            const bool bPack = fSincePack >= fPACK_SECONDS;
            if (bPack)
                fSincePack = 0.0f;
            const float fNow = Kelto_Timers::GetGameTime();
            // The first interval is the system's update and pack, the second the reference's.
            // Clock stepping and report building stay outside both.
            const auto xT0 = std::chrono::steady_clock::now();
            Kelto_CollisionFX_System::Update();
            if (bPack)
            {
                rxPacker.Reset();
                bool bSent = false;
                Kelto_CollisionFX_System::GetInstance()->PackClientUpdate(rxPacker, bSent);
            }
            const auto xT1 = std::chrono::steady_clock::now();
            xReference.Frame(fNow);
            if (bPack)
            {
                xReferencePacker.Reset();
                xReference.Pack(xReferencePacker);
            }
            const auto xT2 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(rxPacker.GetNumBitsWritten());
            benchmark::DoNotOptimize(xReferencePacker.GetNumBitsWritten());
            rfOurs += std::chrono::duration<double>(xT1 - xT0).count();
            rfReference += std::chrono::duration<double>(xT2 - xT1).count();
            // Both sides read the same global report list, so it is emptied only after the
            // reference has finished. Left in place, the reports would be handled again next
            // frame.
            Kelto_Physics_CollisionFXReport::ClearAll();
        }
    }

    BenchClock xClock;
    Reference xReference;
    std::vector<std::vector<Pair>> aaxFrames;
};

void BM_CollisionFXFrames_OverFlatHashMap(benchmark::State& xState)
{
    Fixture xFixture;
    double fOurs = 0.0, fReference = 0.0;
    xFixture.Run(fOurs, fReference);
    // Copied because each later run clears the global counts.
    const Counts xOurs = g_xOurs;
    // Two sides that did nothing would also agree, so some touches and expiries are required too.
    if (Kelto_BenchSidesDiffer(xOurs != xFixture.xReference.xCounts || xOurs.uExpired == 0 || xOurs.uTouched == 0))
    {
        Kelto_BenchCheckFailed(xState, "created/touched/expired differ: ours %llu/%llu/%llu, reference %llu/%llu/%llu",
                               (unsigned long long)xOurs.uCreated, (unsigned long long)xOurs.uTouched,
                               (unsigned long long)xOurs.uExpired, (unsigned long long)xFixture.xReference.xCounts.uCreated,
                               (unsigned long long)xFixture.xReference.xCounts.uTouched,
                               (unsigned long long)xFixture.xReference.xCounts.uExpired);
        return;
    }
    // Drops the time of the checking run, which also served as a warm-up.
    fOurs = fReference = 0.0;
    for (auto _ : xState)
        xFixture.Run(fOurs, fReference);
    xState.counters["ratio"] = fReference > 0.0 ? fOurs / fReference : 0.0;
    xState.counters["created"] = (double)xOurs.uCreated;
    xState.counters["expired"] = (double)xOurs.uExpired;
    // One item is one contact report, 153,600 per iteration.
    xState.SetItemsProcessed(xState.iterations() * uFRAMES * uREPORTS_PER_FRAME);
}
BENCHMARK(BM_CollisionFXFrames_OverFlatHashMap)->Unit(benchmark::kMillisecond);
} // namespace

KELTO_BENCH_MAIN()
