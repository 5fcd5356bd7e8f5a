// The particle system's command and move path: 1,024 live effects, each given one move and one
// restart a frame, the requests drained and applied by the frame's dependency update.
// Our side is Kelto_PFX_System (lock-free pipes, the effect registry); the reference carries
// the same records through boost::lockfree::queue and resolves the effects in
// absl::btree_map. Both sides must leave every effect at the same place.
// "ours_to_reference" is our time over the reference's (target at most 1.5).

#include <benchmark/benchmark.h>

#include <absl/container/btree_map.h>
#include <boost/lockfree/queue.hpp>

#include <chrono>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

namespace
{
// With 16 frames and two requests per effect, one run of a side makes 32,768 requests.
const u32 uEFFECTS = 1024;
const u32 uFRAMES = 16;

class BenchEffect : public Kelto_PFX_Effect
{
public:
    BenchEffect() : Kelto_PFX_Effect(0, 0, 11300) {}
};

struct ReferenceEffect
{
    float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_afDisplacement[3] = {0.0f, 0.0f, 0.0f};
    float m_fAge = 0.0f;
    bool m_bRunning = true;
};

// boost::lockfree::queue needs elements with trivial assignment and destruction, so the record
// holds plain arrays and integers. Keep any new field just as plain.
struct ReferenceMove
{
    u32 m_uEffectID;
    float m_afPosition[3];
    float m_afOrientation[9];
    u8 m_ucHasOrientation;
    u8 m_ucFlag;
};

struct ReferenceCommand
{
    s32 m_iCommand;
    u32 m_uEffectID;
};

// Effect 5 in frame 3 goes to (5, 3, 6). All coordinates are small whole numbers, which float
// holds exactly, and that is what lets the checksums be compared for equality.
Kelto_Vector_3 Place(u32 uEffect, u32 uFrame)
{
    return Kelto_Vector_3((float)uEffect, (float)uFrame, (float)(uEffect ^ uFrame));
}

// The clock stops before the checksum is summed, so only the requests and the per-frame updates
// are timed.
double RunOurs(std::vector<u32>& rauIDs, double& rdChecksum)
{
    const auto xStart = std::chrono::steady_clock::now();
    for (u32 uFrame = 0; uFrame < uFRAMES; ++uFrame)
    {
        for (u32 u = 0; u < uEFFECTS; ++u)
        {
            Kelto_PFX_System::MoveEffect(rauIDs[u], Place(u, uFrame), nullptr, 0);
            Kelto_PFX_System::RestartEffect(rauIDs[u]);
        }
        Kelto_PFX_System::UpdateDependencies();
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
    rdChecksum = 0.0;
    // An ID that no longer resolves adds nothing. Every effect ends at y = 15 and should
    // contribute a positive amount, so a lost one shows in the total.
    for (u32 uID : rauIDs)
        if (const Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uID))
            rdChecksum += pxEffect->GetPosition().x + 3.0 * pxEffect->GetPosition().y + 7.0 * pxEffect->GetPosition().z +
                          pxEffect->GetDisplacement().y;
    return dSeconds;
}

double RunReference(absl::btree_map<u32, ReferenceEffect*>& rxRegistry, const std::vector<u32>& rauIDs,
                    boost::lockfree::queue<ReferenceMove>& rxMoves, boost::lockfree::queue<ReferenceCommand>& rxCommands,
                    double& rdChecksum)
{
    const auto xStart = std::chrono::steady_clock::now();
    for (u32 uFrame = 0; uFrame < uFRAMES; ++uFrame)
    {
        for (u32 u = 0; u < uEFFECTS; ++u)
        {
            const u32 uID = rauIDs[u];
            // The sender looks the effect up once for its pair of requests, and the drain looks it
            // up again for each, making three lookups per effect and frame.
            if (rxRegistry.find(uID) == rxRegistry.end())
                continue;
            const Kelto_Vector_3 xPlace = Place(u, uFrame);
            // The identity matrix is not read by the drain, but copying it in and out of the queue
            // is part of the timed cost.
            ReferenceMove xMove{uID, {xPlace.x, xPlace.y, xPlace.z}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0};
            // bounded_push does not allocate and fails when the queue is full. Draining every
            // frame keeps at most uEFFECTS records waiting in each queue; a smaller capacity would
            // drop moves and part the checksums.
            rxMoves.bounded_push(xMove);
            rxCommands.bounded_push(ReferenceCommand{KELTO_PFX_COMMAND_RESTART, uID});
        }
        ReferenceMove xMove;
        while (rxMoves.pop(xMove))
        {
            auto it = rxRegistry.find(xMove.m_uEffectID);
            if (it == rxRegistry.end())
                continue;
            ReferenceEffect& rx = *it->second;
            for (int i = 0; i < 3; ++i)
            {
                // The displacement must be taken before the position is overwritten: a move from 7
                // to 9 gives 2, in the other order 0.
                rx.m_afDisplacement[i] = xMove.m_afPosition[i] - rx.m_afPosition[i];
                rx.m_afPosition[i] = xMove.m_afPosition[i];
            }
        }
        ReferenceCommand xCommand;
        while (rxCommands.pop(xCommand))
        {
            auto it = rxRegistry.find(xCommand.m_uEffectID);
            if (it == rxRegistry.end() || xCommand.m_iCommand != KELTO_PFX_COMMAND_RESTART)
                continue;
            // Only a stopped effect has its age reset. The effects start as running and nothing
            // here stops them, so a restart costs its queue trip, a lookup and this test.
            if (!it->second->m_bRunning)
            {
                it->second->m_bRunning = true;
                it->second->m_fAge = 0.0f;
            }
        }
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
    rdChecksum = 0.0;
    for (const auto& rxEntry : rxRegistry)
    {
        const ReferenceEffect& rx = *rxEntry.second;
        // The unequal weights make swapped axes show. Effect 5 ends in frame 15 at (5, 15, 10)
        // with a y displacement of 1, adding 5 + 45 + 70 + 1 = 121; had the move of frame 14 been
        // missed, the displacement would be 2.
        rdChecksum += rx.m_afPosition[0] + 3.0 * rx.m_afPosition[1] + 7.0 * rx.m_afPosition[2] + rx.m_afDisplacement[1];
    }
    return dSeconds;
}

// Sets up the same effects under the same IDs on both sides, then alternates the two runs in each
// iteration. Positions carry over between iterations, but every run ends on the places of frame
// 15, so the checksums do not depend on the iteration count.
void BM_PFXCommandsAndMoves_OverLockfreeQueueAndBtree(benchmark::State& xState)
{
    Kelto_PFX_System::Initialise();
    std::vector<u32> auIDs;
    for (u32 u = 0; u < uEFFECTS; ++u)
    {
        BenchEffect* pxEffect = new BenchEffect;
        Kelto_PFX_System::QueueAddEffect(pxEffect);
        auIDs.push_back(pxEffect->GetEffectID());
    }
    // Applies the queued adds before the first timed frame, so their cost stays out of the
    // results.
    Kelto_PFX_System::UpdateDependencies();

    absl::btree_map<u32, ReferenceEffect*> xRegistry;
    // Sized once, because the registry stores pointers into it and a later growth would leave them
    // dangling.
    std::vector<ReferenceEffect> axReference(uEFFECTS);
    for (u32 u = 0; u < uEFFECTS; ++u)
        xRegistry[auIDs[u]] = &axReference[u];
    boost::lockfree::queue<ReferenceMove> xMoves(Kelto_PFX_System::MOVE_QUEUE_CAPACITY);
    boost::lockfree::queue<ReferenceCommand> xCommands(Kelto_PFX_System::COMMAND_QUEUE_CAPACITY);

    double dOurs = 0.0;
    double dReference = 0.0;
    double dOursChecksum = 0.0;
    double dReferenceChecksum = 0.0;
    for (auto _ : xState)
    {
        dOurs += RunOurs(auIDs, dOursChecksum);
        dReference += RunReference(xRegistry, auIDs, xMoves, xCommands, dReferenceChecksum);
        if (Kelto_BenchSidesDiffer(dOursChecksum != dReferenceChecksum))
        {
            Kelto_BenchCheckFailed(xState, "the sides left the effects apart: %.1f against %.1f", dOursChecksum,
                                   dReferenceChecksum);
            break;
        }
    }
    // The guards below give zero instead of dividing by zero when no request or no reference time
    // was counted.
    const double dRequests = static_cast<double>(xState.iterations()) * uFRAMES * uEFFECTS * 2.0;
    xState.counters["effects"] = uEFFECTS;
    xState.counters["ours_ns_per_request"] = dRequests > 0.0 ? dOurs * 1e9 / dRequests : 0.0;
    xState.counters["reference_ns_per_request"] = dRequests > 0.0 ? dReference * 1e9 / dRequests : 0.0;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
    // The framework may call this function again, and each call starts with Initialise, so the
    // system is emptied and shut down before returning, after a failed check too.
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::Shutdown();
}
} // namespace

BENCHMARK(BM_PFXCommandsAndMoves_OverLockfreeQueueAndBtree)->Unit(benchmark::kMillisecond);

KELTO_BENCH_MAIN()
