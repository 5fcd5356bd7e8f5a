// The server actors' tree: 256 actors that move every frame, one rebuild-or-refit of the tree
// per frame (Talmor_ServerEntity_Actor::GetActorBVH) and 1,000 box queries against it, and the
// reference library's dynamic tree (btDbvt) given the same leaf boxes each frame (one update per
// leaf) and the same queries (collideTV). Actors, paths and query boxes are seeded. Before
// timing, both sides must count the same overlaps in every frame of a test run.
// "ours_to_reference" is our time / reference time (the target is 1.0).
#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/kelto/independent/physics/kelto_physics_bench_support.h"
#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

namespace
{
// Moves 256 seeded actors through 64 repeating time steps and counts, for the same 1,000 query
// boxes, how many swept boxes each of two trees reports. Scene builds the actors, queries and
// reference leaves once, then plays 64 frames and compares the totals; the benchmark times nothing
// unless bAgreed came out true. Each frame keeps one order: MoveActors places the actors and
// renews their swept boxes, then Ours and Reference read them, so the movement counts for neither
// side.
const u32 NUM_ACTORS = 256;
const u32 NUM_QUERIES = 1000;
const u32 NUM_FRAMES = 64;
const u32 FIRST_GUID = 40000;
const float WORLD_HALF = 60.0f;

void NoMessages(Kelto_Message*) {}

// Each actor's body box and velocity, as its client twin would give them.
class BenchWorld : public Talmor_ServerActor_World
{
public:
    // The guid is turned back into an index, so guid 40005 reads velocity 5. Nothing checks the
    // range: axVelocities must hold an entry for a guid before its twin is asked for. The box is
    // the same for every actor, 0.6 wide and deep and from -1.8 to 0 in y.
    bool GetTwinBody(u32 uGuid, Kelto_Bounding_Box& rxBox, Kelto_Vector_3& rxVelocity) override
    {
        rxBox = Kelto_Bounding_Box(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
        rxVelocity = axVelocities[uGuid - FIRST_GUID];
        return true;
    }
    std::vector<Kelto_Vector_3> axVelocities;
};

struct CountOverlaps
{
    u32 uCount = 0;
    void Visit(Talmor_ServerEntity_Actor*) { ++uCount; }
};

// collideTV calls the one-argument Process for each leaf whose volume meets the query, so one call
// is one overlap, the same unit that CountOverlaps adds up.
struct ReferenceCount : btDbvt::ICollide
{
    u32 uCount = 0;
    void Process(const btDbvtNode*) override { ++uCount; }
};

btDbvtVolume Volume(const Kelto_Bounding_Box& x)
{
    return btDbvtVolume::FromMM(btVector3(x.MinX, x.MinY, x.MinZ), btVector3(x.MaxX, x.MaxY, x.MaxZ));
}

struct Scene
{
    BenchWorld xWorld;
    std::vector<Talmor_ServerEntity_Actor*> apxActors;
    std::vector<Kelto_Vector_3> axStart;
    std::vector<Kelto_Bounding_Box> axQueries;
    btDbvt xReference;
    // One node per actor, at the same index as in apxActors, axStart and the world's velocities.
    // The tree owns the nodes; the pointers stay good from frame to frame because update moves a
    // leaf within the tree and keeps its node.
    std::vector<btDbvtNode*> apxLeaves;
    u32 uFrame = 0;
    bool bAgreed = false;

    Scene()
    {
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Entity_System::Initialise();
        Kelto_Network_InitParams xParams;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &NoMessages;
        xParams.pfnProjectClientMessageHandler = &NoMessages;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        Kelto_Network::Initialise(xParams);
        // Hands out the address of a member, so the Scene must not move afterwards; GetScene keeps
        // it at one place on the heap.
        Talmor_ServerActor_World::Set(&xWorld);

        // One generator feeds the starts, the velocities and then the queries, so an added or
        // removed draw changes every value after it.
        Kelto_BenchRandom xRandom(0x5A5A1234u);
        for (u32 u = 0; u < NUM_ACTORS; ++u)
        {
            Talmor_ServerEntity_Actor::Create(FIRST_GUID + u);
            apxActors.push_back(Talmor_ServerEntity_Actor::FindByGUID(FIRST_GUID + u));
            if (!apxActors.back())
            {
                std::printf("actor %u could not be made\n", FIRST_GUID + u);
                apxActors.pop_back();
                // bAgreed is still false here, so the benchmark stops before it touches the
                // half-filled vectors.
                return;
            }
            axStart.push_back(Kelto_Vector_3(xRandom.Range(-WORLD_HALF, WORLD_HALF), 0.0f,
                                             xRandom.Range(-WORLD_HALF, WORLD_HALF)));
            xWorld.axVelocities.push_back(Kelto_Vector_3(xRandom.Range(-3.0f, 3.0f), 0.0f, xRandom.Range(-3.0f, 3.0f)));
        }
        for (u32 u = 0; u < NUM_QUERIES; ++u)
        {
            const float x = xRandom.Range(-WORLD_HALF, WORLD_HALF);
            const float z = xRandom.Range(-WORLD_HALF, WORLD_HALF);
            const float h = xRandom.Range(1.0f, 6.0f);
            // h is half the side: x = 10 with h = 2 spans 8 to 12. The y range of -2 to 1 holds
            // the whole body box of an actor at y = 0, so x and z decide what overlaps.
            axQueries.push_back(Kelto_Bounding_Box(x - h, x + h, -2.0f, 1.0f, z - h, z + h));
        }
        // Has to come first: the leaves inserted below take the swept bounds that this call works
        // out.
        MoveActors();
        for (Talmor_ServerEntity_Actor* pxActor : apxActors)
        {
            Kelto_Bounding_Box xBox;
            pxActor->GetSweptBounds(xBox);
            apxLeaves.push_back(xReference.insert(Volume(xBox), pxActor));
        }
        bAgreed = true;
        // uFrame is 1 after the first move, so these frames run from 2 to 65 and meet each
        // remainder of 64 once; the timed frames return to the same places. A total of 0 fails
        // too, since two trees that find nothing would agree without proving anything.
        for (u32 u = 0; u < NUM_FRAMES && bAgreed; ++u)
        {
            MoveActors();
            const u32 uOurs = Ours();
            const u32 uReference = Reference();
            if (uOurs != uReference || uOurs == 0)
            {
                std::printf("frame %u: ours %u overlaps, reference %u\n", u, uOurs, uReference);
                bAgreed = false;
            }
        }
    }

    // The next frame's places and swept boxes (outside the timing: both sides read them).
    void MoveActors()
    {
        Platform_Update();
        ++uFrame;
        // Time runs from 0 to 63/30 = 2.1 seconds and starts over, so however many frames are
        // timed, an actor at 3 units a second strays at most 6.3 units per axis. uFrame 65 leaves
        // remainder 1 and gives 1/30.
        const float t = static_cast<float>(uFrame % NUM_FRAMES) * (1.0f / 30.0f);
        for (u32 u = 0; u < NUM_ACTORS; ++u)
        {
            apxActors[u]->Teleport(axStart[u] + xWorld.axVelocities[u] * t, Kelto_Maths::IdentityMatrix3x3, false);
            apxActors[u]->UpdateSweptBox();
        }
    }

    u32 Ours()
    {
        // Fetched inside the timed call, so that bringing the tree up to date counts as our time,
        // just as the leaf updates count as the reference's.
        const Kelto_DynamicBVHOf<Talmor_ServerEntity_Actor>& rxTree = Talmor_ServerEntity_Actor::GetActorBVH();
        CountOverlaps xCount;
        for (const Kelto_Bounding_Box& xQuery : axQueries)
            rxTree.VisitOverlapping(xQuery, xCount);
        return xCount.uCount;
    }

    u32 Reference()
    {
        for (u32 u = 0; u < NUM_ACTORS; ++u)
        {
            Kelto_Bounding_Box xBox;
            apxActors[u]->GetSweptBounds(xBox);
            // Needs a name because update takes its volume by non-const reference.
            btDbvtVolume xVolume = Volume(xBox);
            xReference.update(apxLeaves[u], xVolume);
        }
        ReferenceCount xCount;
        for (const Kelto_Bounding_Box& xQuery : axQueries)
            xReference.collideTV(xReference.m_root, Volume(xQuery), xCount);
        return xCount.uCount;
    }
};

Scene& GetScene()
{
    // The library may call the benchmark several times while it settles on an iteration count; the
    // static keeps one scene for all calls, and uFrame runs on between them.
    static std::unique_ptr<Scene> s_pxScene;
    if (!s_pxScene)
        s_pxScene = std::make_unique<Scene>();
    return *s_pxScene;
}

void BM_ActorTreeFrame_RatioToReference(benchmark::State& xState)
{
    Scene& xScene = GetScene();
    if (Kelto_BenchSidesDiffer(!xScene.bAgreed))
    {
        Kelto_BenchCheckFailed(xState, "the two trees counted different overlaps");
        return;
    }
    typedef std::chrono::steady_clock Clock;
    double dOurs = 0.0;
    double dReference = 0.0;
    u32 uChecksum = 0;
    for (auto _ : xState)
    {
        // The library's own time per iteration includes this move and both sides, so only the
        // counters below compare the trees.
        xScene.MoveActors();
        const Clock::time_point xStart = Clock::now();
        const u32 uOurs = xScene.Ours();
        const Clock::time_point xMiddle = Clock::now();
        const u32 uReference = xScene.Reference();
        const Clock::time_point xEnd = Clock::now();
        dOurs += std::chrono::duration<double>(xMiddle - xStart).count();
        dReference += std::chrono::duration<double>(xEnd - xMiddle).count();
        if (Kelto_BenchSidesDiffer(uOurs != uReference))
        {
            Kelto_BenchCheckFailed(xState, "the two trees counted %u and %u overlaps", uOurs, uReference);
            return;
        }
        uChecksum += uOurs;
    }
    benchmark::DoNotOptimize(uChecksum);
    const double dFrames = static_cast<double>(xState.iterations());
    xState.counters["ours_us_per_frame"] = dOurs * 1e6 / dFrames;
    xState.counters["reference_us_per_frame"] = dReference * 1e6 / dFrames;
    xState.counters["ours_to_reference"] = dReference > 0.0 ? dOurs / dReference : 0.0;
    std::printf("ours_to_reference %.3f (target 1.0)\n", dReference > 0.0 ? dOurs / dReference : 0.0);
}
} // namespace

BENCHMARK(BM_ActorTreeFrame_RatioToReference)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

KELTO_BENCH_MAIN()
