// The movement behaviour's saved block (its routes, current-point index, state, flags,
// tolerance and change count) read from arbitrary bytes through the brain's saved-tree
// reader, as a saved brain's tree record of type 5. A tree that reads whole is written back
// and must read back the same; it is then refreshed as after a load and walked a few frames
// over a small graph, so that whatever the block held is used. No behaviour and no path
// point may outlive the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
// Each input goes through LLVMFuzzerTestOneInput to ReadMovementTree, which builds a fresh brain,
// reads one behaviour tree into it, compares a rewrite, runs the tree if it is a movement
// behaviour, then destroys everything. The navigation graph, the brain's static data and this
// owner are set up once in LLVMFuzzerInitialize and shared by every input until
// ReleaseMovementTarget runs at exit. WriteMovementSeeds uses the same owner to produce starting
// inputs from a tree built by hand.
Vesk_TestNullBrainOwner* g_pxMovementOwner = nullptr;

// Sums the three behaviour size classes and checks the path point pool; a null pool counts as
// empty. The trap ends the process, so the fuzzer reports the input that was just run.
void RequireNothingLeft()
{
    const u32 uLive =
        Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() + Vesk_Brain::GetNumLargeBehaviours();
    const Kelto_MemPool* pxPoints = Kelto_Navigation::GetPathPointPool();
    if (uLive != 0 || (pxPoints && !pxPoints->IsEmpty()))
        __builtin_trap();
}

// Four waypoints in a line, connected both ways, the second a game-scene waypoint.
void InstallMovementGraph()
{
    Kelto_Chunk_NavigationStorage xGraph;
    xGraph.m_axWaypoints.resize(4);
    // Three neighbouring pairs, each linked in both directions, give six connections. The array
    // gets its full size here because waypoints keep pointers into it, which a later resize could
    // leave dangling.
    xGraph.m_axConnections.resize(6);
    xGraph.m_aucWeights.assign(4, 0);
    u32 uNext = 0;
    for (u32 u = 0; u < 4; ++u)
    {
        Kelto_AI_NavVertex& rxWaypoint = xGraph.m_axWaypoints[u];
        rxWaypoint.m_xPosition = Kelto_Vector_3(4.0f * u, 0.0f, 0.0f);
        rxWaypoint.SetRadius(1.0f);
        rxWaypoint.m_ucNormalIndex = 252;
        rxWaypoint.m_usFlags = u == 1 ? Kelto_AI_NavVertex::FLAG_GAMESCENE : 0;
        // Connections are packed by waypoint, so uNext is where this one's run begins: 0, 1, 3 and
        // 5 for waypoints 0 to 3.
        rxWaypoint.m_pxFirstConnection = &xGraph.m_axConnections[uNext];
        for (s32 iStep : {-1, 1})
        {
            const s32 iTarget = static_cast<s32>(u) + iStep;
            // The end waypoints have one neighbour: waypoint 0 skips target -1 and waypoint 3
            // skips target 4.
            if (iTarget < 0 || iTarget > 3)
                continue;
            Kelto_AI_NavConnection& rxLink = xGraph.m_axConnections[uNext++];
            rxLink.m_usTarget = static_cast<u16>(iTarget);
            // Only the link from waypoint 1 to 2 carries the flag; the way back from 2 to 1 has
            // none.
            rxLink.m_usFlags = u == 1 && iStep > 0 ? Kelto_AI_NavConnection::FLAG_GS2 : 0;
            rxLink.SetLength(4.0f);
            ++rxWaypoint.m_ucNumConnections;
        }
    }
    xGraph.m_bLoaded = true;
    Kelto_AI_Navigation_System::InstallNavigationData(std::move(xGraph));
}

void ReadMovementTree(const uint8_t* pucData, size_t uSize)
{
    {
        // The inner scope destroys this brain before RequireNothingLeft counts what is still
        // alive.
        Vesk_Brain xBrain(g_pxMovementOwner);
        Vesk_Behaviour* pxTree = nullptr;
        bool bOk = true;
        kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
            pxTree = Vesk_Behaviour::ReadTreeFromChunkStream(&xBrain, s, bOk);
        });
        // A tree returned with bOk false is not run, but it still reaches DestroyBehaviour below.
        if (pxTree && bOk)
        {
            const std::vector<u8> aucWritten =
                kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTree->WriteTreeToChunkStream(s); });
            // Declared outside the lambdas because one fills it, the other writes from it, and it
            // must be destroyed afterwards.
            Vesk_Behaviour* pxAgain = nullptr;
            kelto_fuzz::RequireEqualRewrite(
                aucWritten,
                [&](Kelto_Chunk_Stream& s) {
                    bool bAgain = true;
                    pxAgain = Vesk_Behaviour::ReadTreeFromChunkStream(&xBrain, s, bAgain);
                    return pxAgain && bAgain;
                },
                [&](Kelto_Chunk_Stream& s) { pxAgain->WriteTreeToChunkStream(s); });
            xBrain.DestroyBehaviour(pxAgain);

            pxTree->DoRefresh();
            // The bytes choose the behaviour type, so the cast is valid only after this check.
            if (pxTree->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT))
            {
                Vesk_Behaviour_Movement* pxMovement = static_cast<Vesk_Behaviour_Movement*>(pxTree);
                for (int i = 0; i < 3; ++i)
                    pxMovement->PerFrameUpdate(0.25f);
                // The result is dropped; the call is here to make it work on whatever route the
                // input left.
                pxMovement->GetDistanceToPathEnd();
                pxMovement->StartTraversingRoute();
                pxMovement->PerFrameUpdate(0.25f);
            }
            pxTree->Stop();
        }
        xBrain.DestroyBehaviour(pxTree);
        xBrain.RemoveAllBehaviours();
    }
    RequireNothingLeft();
}

void WriteMovementSeeds()
{
    Vesk_Brain xBrain(g_pxMovementOwner);
    Vesk_Behaviour* pxTree = xBrain.CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
    if (!pxTree)
        return;
    pxTree->Start();
    Vesk_Behaviour_Movement* pxMovement = static_cast<Vesk_Behaviour_Movement*>(pxTree);
    // The points sit where the graph's waypoints are, 4 units apart, and the last has no onward
    // link.
    for (u16 u = 0; u < 4; ++u)
    {
        const Kelto_Navigation::PathPoint xPoint(u, u < 3 ? 1 : Kelto_Navigation::PATHPOINT_NO_LINK,
                                                 Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT,
                                                 Kelto_Vector_3(4.0f * u, 0.0f, 0.0f));
        pxMovement->GetRawRoute().AddTail(xPoint);
        pxMovement->GetRefinedRoute().AddTail(xPoint);
    }
    pxMovement->SetCurrentPathPoint(pxMovement->GetRefinedRoute().GetHead());
    kelto_fuzz::WriteSeed("movement_idle",
                          kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTree->WriteTreeToChunkStream(s); }));
    // The second seed is the same tree saved again after traversal starts, so the two differ only
    // by what this call changes.
    pxMovement->StartTraversingRoute();
    kelto_fuzz::WriteSeed("movement_walking",
                          kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTree->WriteTreeToChunkStream(s); }));
    pxTree->Stop();
    xBrain.DestroyBehaviour(pxTree);
}

// Undoes LLVMFuzzerInitialize in reverse: the owner, then the brain's static data, then
// navigation.
void ReleaseMovementTarget()
{
    delete g_pxMovementOwner;
    g_pxMovementOwner = nullptr;
    Vesk_Brain::ShutdownStatic();
    Kelto_AI_Navigation_System::Shutdown();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Kelto_AI_Navigation_System::Initialise();
    InstallMovementGraph();
    Vesk_Brain::InitialiseStatic();
    g_pxMovementOwner = new Vesk_TestNullBrainOwner;
    std::atexit(&ReleaseMovementTarget);
    // Comes last because the seed writer passed here needs the owner and the brain's static data
    // in place.
    kelto_fuzz::StartTarget(&WriteMovementSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    ReadMovementTree(pucData, uSize);
    return 0;
}
