// What the framework's behaviour-tree nodes cost a 60 Hz frame: 32 brains, each running the
// same tree of 15 nodes (a Loop repeating a Serial over an AND of three conditions, an Always
// Succeed over a counted Loop of Always Fail and a Serial until success), through 600 frames
// of each brain's per-frame update and, every sixth frame, its 0.1 s scheduled update. No
// library of the platform runs these trees, so the row gives the time per frame as a share of
// a 60 Hz frame (the target is at most 0.002) beside the work done; the brains must all have
// done the same work, or the row fails. A second row runs a tree of 22 nodes whose root is a
// Continuous over four children, re-choosing every 0.25 s, one of them a Parallel that keeps
// four children going side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_turnto.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_loop.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_parallel.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_loop.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
const u32 uNUM_BRAINS = 32;
const u32 uNUM_FRAMES = 600;
const u32 uFRAMES_PER_SCHEDULED_UPDATE = 6;
const u32 uTREE_KEY = 0xBE4C0001u;
const u32 uMANAGERS_TREE_KEY = 0xBE4C0002u;
const u32 uFACING_TREE_KEY = 0xBE4C0003u;
const f64 dFRAME_SECONDS = 1.0 / 60.0;

class BenchBrain : public Vesk_Brain
{
public:
    BenchBrain(Vesk_BrainOwner* pxOwner, u32 uTreeKey) : Vesk_Brain(pxOwner), m_uTreeKey(uTreeKey) {}
    ~BenchBrain() override { Shutdown(); }
    u32 GetBehaviourTreeKey() override { return m_uTreeKey; }
    void Start()
    {
        SetFlag(FLAG_ACTIVE, true);
        OnActivate();
    }

private:
    u32 m_uTreeKey;
};

// The soldier's brain over an owner that stands still: facing requests are arbitrated and
// turned as for an AI soldier.
class BenchActorBrain : public Vesk_Project_Brain
{
public:
    BenchActorBrain(Vesk_BrainOwner* pxOwner, u32 uTreeKey) : Vesk_Project_Brain(pxOwner), m_uTreeKey(uTreeKey) {}
    ~BenchActorBrain() override { Shutdown(); }
    u32 GetBehaviourTreeKey() override { return m_uTreeKey; }
    void Start()
    {
        SetFlag(FLAG_ACTIVE, true);
        OnActivate();
    }

private:
    u32 m_uTreeKey;
};

Vesk_BehaviourParams* TreeNode(u32 uType, std::vector<Vesk_BehaviourParams*> apxChildren = {})
{
    Vesk_BehaviourParams* pxNode = Vesk_BehaviourParams::Create(uType, uType);
    for (Vesk_BehaviourParams* pxChild : apxChildren)
        pxNode->AddChild(pxChild);
    return pxNode;
}

Vesk_BehaviourParams* Serial(s32 iPolicy, std::vector<Vesk_BehaviourParams*> apxChildren)
{
    Vesk_BehaviourParams* pxNode = TreeNode(VESK_BT_TYPE_BTM_SERIAL, std::move(apxChildren));
    static_cast<Vesk_BehaviourParams_BTM_Serial*>(pxNode)->SetExecutionMode(iPolicy);
    return pxNode;
}

void AddTree(u32 uKey, Vesk_BehaviourParams* pxRoot)
{
    Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree;
    pxTree->SetKey(uKey);
    pxTree->AdoptNodes(pxRoot);
    Vesk_BehaviourTree_System::AddTree(pxTree);
}

// Continuous [Serial until failure [False], Serial until success [False, True],
// Parallel continuously [Loop of 3 [Always Succeed [True]], AND [True, NOT [False]], OR [False, True],
// True that keeps running], Serial all [True, NOT [False]]]: the first two are never runnable and
// are asked again every period; the Parallel runs for good, restarting its children as they finish.
void RegisterManagersTree()
{
    Vesk_BehaviourParams_BTD_Loop* pxCounted = static_cast<Vesk_BehaviourParams_BTD_Loop*>(
        TreeNode(VESK_BT_TYPE_BTD_LOOP, {TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {TreeNode(VESK_BT_TYPE_BTC_TRUE)})}));
    pxCounted->m_iLoopCount = 3;
    Vesk_BehaviourParams_BTC_Base* pxRunning =
        static_cast<Vesk_BehaviourParams_BTC_Base*>(TreeNode(VESK_BT_TYPE_BTC_TRUE));
    pxRunning->SetKeepRunning(true);
    Vesk_BehaviourParams* pxParallel = TreeNode(
        VESK_BT_TYPE_BTM_PARALLEL,
        {pxCounted,
         TreeNode(VESK_BT_TYPE_BTC_AND, {TreeNode(VESK_BT_TYPE_BTC_TRUE), TreeNode(VESK_BT_TYPE_BTC_NOT, {TreeNode(VESK_BT_TYPE_BTC_FALSE)})}),
         TreeNode(VESK_BT_TYPE_BTC_OR, {TreeNode(VESK_BT_TYPE_BTC_FALSE), TreeNode(VESK_BT_TYPE_BTC_TRUE)}), pxRunning});
    static_cast<Vesk_BehaviourParams_BTM_Parallel*>(pxParallel)->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    AddTree(uMANAGERS_TREE_KEY,
            TreeNode(VESK_BT_TYPE_BTM_CONTINUOUS,
                     {Serial(EXECUTE_UNTIL_FAILURE, {TreeNode(VESK_BT_TYPE_BTC_FALSE)}),
                      Serial(EXECUTE_UNTIL_SUCCESS, {TreeNode(VESK_BT_TYPE_BTC_FALSE), TreeNode(VESK_BT_TYPE_BTC_TRUE)}),
                      pxParallel,
                      Serial(EXECUTE_ALL, {TreeNode(VESK_BT_TYPE_BTC_TRUE),
                                           TreeNode(VESK_BT_TYPE_BTC_NOT, {TreeNode(VESK_BT_TYPE_BTC_FALSE)})})}));
}

// Parallel continuously [Look At (not waiting), Turn To (not waiting)]: both run for good, each
// re-resolving its constant target and asking for a facing or an orientation every frame.
void RegisterFacingTree()
{
    const Vesk_MetaValue xTarget(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(3.0f, 1.0f, 8.0f)));
    auto* pxLook = static_cast<Vesk_BehaviourParams_BTA_LookAt*>(TreeNode(VESK_BT_TYPE_BTA_LOOK_AT));
    pxLook->m_xTarget = xTarget;
    pxLook->m_bWaitUntilFacing = false;
    auto* pxTurn = static_cast<Vesk_BehaviourParams_BTA_TurnTo*>(TreeNode(VESK_BT_TYPE_BTA_TURN_TO));
    pxTurn->m_xTarget = xTarget;
    pxTurn->m_bWaitUntilFacing = false;
    Vesk_BehaviourParams* pxParallel = TreeNode(VESK_BT_TYPE_BTM_PARALLEL, {pxLook, pxTurn});
    static_cast<Vesk_BehaviourParams_BTM_Parallel*>(pxParallel)->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    AddTree(uFACING_TREE_KEY, pxParallel);
}

void RegisterTree()
{
    Vesk_BehaviourParams_BTD_Loop* pxCounted = static_cast<Vesk_BehaviourParams_BTD_Loop*>(
        TreeNode(VESK_BT_TYPE_BTD_LOOP, {TreeNode(VESK_BT_TYPE_BTD_ALWAYS_FAIL)}));
    pxCounted->m_iLoopCount = 2;
    Vesk_BehaviourParams* pxAnd =
        TreeNode(VESK_BT_TYPE_BTC_AND,
                 {TreeNode(VESK_BT_TYPE_BTC_TRUE), TreeNode(VESK_BT_TYPE_BTC_NOT, {TreeNode(VESK_BT_TYPE_BTC_FALSE)}),
                  TreeNode(VESK_BT_TYPE_BTC_OR, {TreeNode(VESK_BT_TYPE_BTC_FALSE), TreeNode(VESK_BT_TYPE_BTC_TRUE)})});
    Vesk_BehaviourParams* pxRoot = TreeNode(
        VESK_BT_TYPE_BTD_LOOP,
        {Serial(EXECUTE_ALL, {pxAnd, TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxCounted}),
                              Serial(EXECUTE_UNTIL_SUCCESS,
                                     {TreeNode(VESK_BT_TYPE_BTC_FALSE), TreeNode(VESK_BT_TYPE_BTC_TRUE)})})});
    AddTree(uTREE_KEY, pxRoot);
}

// The pools, schedulers, blackboards and trees every row shares, made by the first row to run.
void StartOnce()
{
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    Vesk_Brain::InitialiseStatic();
    Kelto_Scheduler::Initialise();
    Vesk_BehaviourTree_System::Initialise();
    Kelto_Blackboard_System::Initialise();
    RegisterTree();
    RegisterManagersTree();
    RegisterFacingTree();
    s_bStarted = true;
    Kelto_BenchTearDownAtEnd([] {
        Vesk_BehaviourTree_System::Shutdown();
        Kelto_Blackboard_System::Shutdown();
        Kelto_Scheduler::Shutdown();
        Vesk_Brain::ShutdownStatic();
    });
}

// 32 brains on the tree of that key through the frames of the state; the row fails unless every
// brain built the tree of uExpectedNodes nodes and ran it alike.
template <class BRAIN = BenchBrain> void RunBrains(benchmark::State& xState, u32 uTreeKey, u32 uExpectedNodes)
{
    StartOnce();
    Vesk_TestNullBrainOwner xOwner;
    std::vector<BRAIN*> apxBrains;
    for (u32 u = 0; u < uNUM_BRAINS; ++u)
    {
        apxBrains.push_back(new BRAIN(&xOwner, uTreeKey));
        apxBrains.back()->Start();
    }
    const u32 uNodes = apxBrains[0]->GetTopBehaviour() ? 1 + apxBrains[0]->GetTopBehaviour()->CountChildren(false) : 0;
    f64 dSeconds = 0.0;
    u32 uFrame = 0;
    for (auto _ : xState)
    {
        const auto xStart = std::chrono::steady_clock::now();
        for (BRAIN* pxBrain : apxBrains)
        {
            pxBrain->DoPerFrameUpdate(static_cast<f32>(dFRAME_SECONDS));
            if (uFrame % uFRAMES_PER_SCHEDULED_UPDATE == 0)
                pxBrain->UpdateBehaviours(0.1f);
            pxBrain->DoOnEndUpdate();
        }
        dSeconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - xStart).count();
        ++uFrame;
    }
    // Every brain ran the same tree alike: the same nodes are active in each at the end.
    bool bSame = uNodes == uExpectedNodes;
    std::vector<u32> auActive;
    for (BRAIN* pxBrain : apxBrains)
        auActive.push_back(pxBrain->GetTopBehaviour() ? pxBrain->GetTopBehaviour()->CountActive() : 0);
    for (u32 uActive : auActive)
        bSame = bSame && uActive == auActive[0] && uActive > 0;
    const u64 uLive = Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() +
                      Vesk_Brain::GetNumLargeBehaviours();
    bSame = bSame && uLive == static_cast<u64>(uNUM_BRAINS) * uExpectedNodes;
    if (Kelto_BenchSidesDiffer(!bSame))
        Kelto_BenchCheckFailed(xState, "the brains did not all run their %u-node tree alike (%u nodes, %llu behaviours)",
                               uExpectedNodes, uNodes, static_cast<unsigned long long>(uLive));
    const f64 dPerFrame = uFrame ? dSeconds / uFrame : 0.0;
    xState.counters["brains"] = uNUM_BRAINS;
    xState.counters["nodes_per_tree"] = uNodes;
    xState.counters["us_per_frame"] = dPerFrame * 1e6;
    xState.counters["share_of_60hz_frame"] = dPerFrame / dFRAME_SECONDS;
    for (BRAIN* pxBrain : apxBrains)
        delete pxBrain;
}

void BM_BehaviourTrees_32Brains_60HzFrame(benchmark::State& xState) { RunBrains(xState, uTREE_KEY, 15); }

void BM_BehaviourTrees_ContinuousAndParallel_32Brains_60HzFrame(benchmark::State& xState)
{
    RunBrains(xState, uMANAGERS_TREE_KEY, 22);
}

void BM_BehaviourTrees_LookAtAndTurnTo_32ActorBrains_60HzFrame(benchmark::State& xState)
{
    RunBrains<BenchActorBrain>(xState, uFACING_TREE_KEY, 3);
}
} // namespace

BENCHMARK(BM_BehaviourTrees_32Brains_60HzFrame)->Unit(benchmark::kMicrosecond)->Iterations(uNUM_FRAMES);
BENCHMARK(BM_BehaviourTrees_ContinuousAndParallel_32Brains_60HzFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(uNUM_FRAMES);
BENCHMARK(BM_BehaviourTrees_LookAtAndTurnTo_32ActorBrains_60HzFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(uNUM_FRAMES);

KELTO_BENCH_MAIN();
