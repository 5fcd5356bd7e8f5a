// What the framework's behaviour-tree nodes cost a 60 Hz frame: 32 brains, each running the
// same tree of 15 nodes (a Loop repeating a Serial over an AND of three conditions, an Always
// Succeed over a counted Loop of Always Fail and a Serial until success), through 600 frames
// of each brain's per-frame update and, every sixth frame, its 0.1 s scheduled update. No
// library of the platform runs these trees, so the row gives the time per frame as a share of
// a 60 Hz frame (the target is at most 0.002) beside the work done; the brains must all have
// done the same work, or the row fails. A second row runs a tree of 22 nodes whose root is a
// Continuous over four children, re-choosing every 0.25 s, one of them a Parallel that keeps
// four children going side by side. A third row runs 32 AI soldiers among 36 actors, each
// brain on a Has Threat over a Fire Weapon, every soldier in the middle of a burst: each frame
// every fire node walks the 36 actors for a friend in its line of fire (the target is at most
// 0.005 of a 60 Hz frame); every node must have walked once a frame, or the row fails. A fourth
// row keeps Range Check and LOS Check conditions running, each re-tested on every scheduled
// update, the line of sight cast through a walled static world (target at most 0.003); a fifth
// keeps a Timer, a Stopwatch under a Blackboard decorator and a Send Messages decorator, whose
// timed child sends its owner trigger events, restarting side by side (target at most 0.002);
// a sixth runs 32 actor brains on a Look At and a Turn To that ask to face their target every
// frame (target at most 0.003).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/kelto_bench_check.h"
#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_fireweapon.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_loscheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_rangecheck.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_blackboard.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_timer.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_lookat.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_turnto.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_base.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_loop.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_parallel.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_hasthreat.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_loop.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"
#include "tests/support/kelto_test_bytes.h"
#include "tests/support/kelto_test_physicsenvironment.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
const u32 uNUM_BRAINS = 32;
const u32 uNUM_FRAMES = 600;
const u32 uFRAMES_PER_SCHEDULED_UPDATE = 6;
const u32 uTREE_KEY = 0xBE4C0001u;
const u32 uMANAGERS_TREE_KEY = 0xBE4C0002u;
const u32 uCONDITIONS_TREE_KEY = 0xBE4C0003u;
const u32 uDECORATORS_TREE_KEY = 0xBE4C0004u;
const u32 uWATCH_BOARD = 0xBE4C0101u;
const u32 uWATCH_VARIABLE = 0xBE4C0102u;
const u32 uFACING_TREE_KEY = 0xBE4C0006u;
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

Vesk_MetaValue BenchConstant(const Kelto_Any_Type& xValue)
{
    return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
}

Vesk_BehaviourParams* KeptRunning(Vesk_BehaviourParams* pxCondition)
{
    static_cast<Vesk_BehaviourParams_BTC_Base*>(pxCondition)->SetKeepRunning(true);
    // Re-tested on every scheduled update, whether or not game time moved on.
    static_cast<Vesk_BehaviourParams_BTC_Base*>(pxCondition)->SetTestInterval(BenchConstant(Kelto_Any_Type(-1.0f)));
    return pxCondition;
}

// Walls across the x axis at x = 10, 20 and 30, each a metre square beside the sight lines, and
// one at x = 60 across them: the lines of 50 m stay clear.
void LoadConditionWorld()
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    for (f32 x : {10.0f, 20.0f, 30.0f, 60.0f})
    {
        const f32 fLow = x == 60.0f ? -5.0f : 2.0f;
        const u32 u = static_cast<u32>(axVertices.size());
        axVertices.push_back(Kelto_Vector_3(x, fLow, -5.0f));
        axVertices.push_back(Kelto_Vector_3(x, fLow, 5.0f));
        axVertices.push_back(Kelto_Vector_3(x, 5.0f, 5.0f));
        axVertices.push_back(Kelto_Vector_3(x, 5.0f, -5.0f));
        axPolys.push_back(Kelto_TestQuad(u, u + 1, u + 2, u + 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
    }
    Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices));
}

// Parallel continuously [four Range Checks (spheres and cylinders) and four LOS Checks against
// the environment, each true and kept running]: 9 nodes, every condition a real test each update.
void RegisterConditionsTree()
{
    std::vector<Vesk_BehaviourParams*> apxChildren;
    for (s32 iShape : {VESK_RANGE_SPHERE, VESK_RANGE_CYLINDER, VESK_RANGE_SPHERE, VESK_RANGE_CYLINDER})
    {
        auto* pxRange = static_cast<Vesk_BehaviourParams_BTC_RangeCheck*>(TreeNode(VESK_BT_TYPE_BTC_RANGE_CHECK));
        pxRange->m_iShape = iShape;
        pxRange->m_iComparison = VESK_RANGE_LOWER_THAN;
        pxRange->m_xPositionA = BenchConstant(Kelto_Any_Type(Kelto_Vector_3(1.0f, 0.5f, 2.0f)));
        pxRange->m_xPositionB = BenchConstant(Kelto_Any_Type(Kelto_Vector_3(3.0f, 0.0f, -1.0f)));
        pxRange->m_xRange.SetConstant(10.0f);
        pxRange->m_xHeight.SetConstant(2.0f);
        apxChildren.push_back(KeptRunning(pxRange));
    }
    for (f32 z : {-3.0f, -1.0f, 1.0f, 3.0f})
    {
        auto* pxLOS = static_cast<Vesk_BehaviourParams_BTC_LOSCheck*>(TreeNode(VESK_BT_TYPE_BTC_LOS_CHECK));
        pxLOS->m_xFrom = BenchConstant(Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, z)));
        pxLOS->m_xTo = BenchConstant(Kelto_Any_Type(Kelto_Vector_3(50.0f, 0.0f, z)));
        pxLOS->m_iTestAgainst = VESK_LOS_TEST_AGAINST_ENVIRONMENT;
        apxChildren.push_back(KeptRunning(pxLOS));
    }
    Vesk_BehaviourParams* pxParallel = TreeNode(VESK_BT_TYPE_BTM_PARALLEL, apxChildren);
    static_cast<Vesk_BehaviourParams_BTM_Parallel*>(pxParallel)->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    AddTree(uCONDITIONS_TREE_KEY, pxParallel);
}

Vesk_BehaviourParams* Timed(f32 fSeconds, Vesk_BehaviourParams* pxChild)
{
    auto* pxTimer = static_cast<Vesk_BehaviourParams_BTD_Timer*>(TreeNode(VESK_BT_TYPE_BTD_TIMER, {pxChild}));
    pxTimer->m_xDuration.SetConstant(fSeconds);
    return pxTimer;
}

Vesk_BehaviourParams* Running()
{
    Vesk_BehaviourParams* pxTrue = TreeNode(VESK_BT_TYPE_BTC_TRUE);
    static_cast<Vesk_BehaviourParams_BTC_Base*>(pxTrue)->SetKeepRunning(true);
    return pxTrue;
}

// The watched float of the Stopwatch, in the board the Blackboard decorator copies for each brain.
Kelto_Blackboard* WatchBoard()
{
    Kelto_TestBytes x;
    x.U32(Kelto_Blackboard::uCHUNK_VERSION).U32(uWATCH_BOARD).String("").String("Watch").String("");
    x.S32(1).U32(uWATCH_VARIABLE).U32(1).U32(Kelto_Any_Types::TYPE_FLOAT).F32(0.0f).String("Watched");
    Kelto_Chunk_Memory_Stream xIn(x.Size(), static_cast<const void*>(x.Get().data()));
    Kelto_Blackboard* pxBoard = new Kelto_Blackboard();
    pxBoard->ReadFromChunkStream(xIn);
    return pxBoard;
}

// Parallel continuously [Timer 0.5 s [True running], Blackboard [Stopwatch [Timer 0.7 s [True
// running]]], Send Messages (on entry and on success) [Timer 0.3 s [True running]]]: 10 nodes.
void RegisterDecoratorsTree()
{
    auto* pxWatch = static_cast<Vesk_BehaviourParams_BTD_Stopwatch*>(
        TreeNode(VESK_BT_TYPE_BTD_STOPWATCH, {Timed(0.7f, Running())}));
    pxWatch->m_xVariable = Kelto_Any_BlackboardVar(uWATCH_BOARD, uWATCH_VARIABLE);
    auto* pxBoard = static_cast<Vesk_BehaviourParams_BTD_Blackboard*>(TreeNode(VESK_BT_TYPE_BTD_BLACKBOARD, {pxWatch}));
    pxBoard->m_pxBlackboard = WatchBoard();
    auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
        TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {Timed(0.3f, Running())}));
    pxSend->m_axEvents[0].m_uEventID = 0xBE4C0201u;
    pxSend->m_axEvents[2].m_uEventID = 0xBE4C0202u;
    Vesk_BehaviourParams* pxParallel = TreeNode(VESK_BT_TYPE_BTM_PARALLEL, {Timed(0.5f, Running()), pxBoard, pxSend});
    static_cast<Vesk_BehaviourParams_BTM_Parallel*>(pxParallel)->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    AddTree(uDECORATORS_TREE_KEY, pxParallel);
}

void NoBenchMessages(Kelto_Message*) {}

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

// The systems and trees every row runs on, once for the program.
void BenchStartOnce()
{
    static bool s_bStarted = false;
    if (!s_bStarted)
    {
        Kelto_Platform_RecordMainThread();
        Vesk_Brain::InitialiseStatic();
        Kelto_Scheduler::Initialise();
        Vesk_BehaviourTree_System::Initialise();
        Kelto_Blackboard_System::Initialise();
        // The Send Messages decorator sends through the network, as on the dedicated server.
        Kelto_Network_InitParams xParams;
        xParams.bServer = true;
        xParams.pfnProjectServerMessageHandler = &NoBenchMessages;
        xParams.pfnProjectClientMessageHandler = &NoBenchMessages;
        xParams.uMaxNumberOfPlayers = 16;
        xParams.uMaxNumberOfMachines = 4;
        Kelto_Network::Initialise(xParams);
        LoadConditionWorld();
        RegisterTree();
        RegisterManagersTree();
        RegisterConditionsTree();
        RegisterDecoratorsTree();
        RegisterFacingTree();
        s_bStarted = true;
        Kelto_BenchTearDownAtEnd([] {
            Kelto_Physics_Environment::Reset();
            Kelto_Network::Shutdown();
            Vesk_BehaviourTree_System::Shutdown();
            Kelto_Blackboard_System::Shutdown();
            Kelto_Scheduler::Shutdown();
            Vesk_Brain::ShutdownStatic();
        });
    }
}

// 32 brains on the tree of that key through the frames of the state; the row fails unless every
// brain built the tree of uExpectedNodes nodes and ran it alike.
// With uExpectedActive, that many nodes of each tree must be running at the end.
template <class BRAIN = BenchBrain>
void RunBrains(benchmark::State& xState, u32 uTreeKey, u32 uExpectedNodes, u32 uExpectedActive = 0)
{
    BenchStartOnce();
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
        bSame = bSame && uActive == auActive[0] && uActive > 0 && (uExpectedActive == 0 || uActive == uExpectedActive);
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

// ---------------------------------------------------------------------------
// Soldiers firing

const u32 uNUM_ACTORS = 36;
const u32 uFIRST_ACTOR = 7300001u;
const u32 uFIRE_TREE_KEY = 0xBE4C0005u;
const u32 uBENCH_RIFLE = 0xBE4C0100u;
const u32 uBENCH_ALLEGIANCE = 0xBE4C0200u;

// A rifle whose states the row sets: the master copy that would move it lives on a client.
class BenchRifle : public Talmor_Inventory_Item
{
public:
    explicit BenchRifle(Talmor_Inventory_Group* pxGroup) : Talmor_Inventory_Item(CLASS_WEAPON, pxGroup, uBENCH_RIFLE)
    {
        for (u32 uState = ACTIVATING; uState <= DEACTIVATING; ++uState)
            AddValidState(uState);
    }
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    u32 GetRoundsInMagazine() const override { return 30; }
};

// Every actor's muzzle a metre above its feet, pointing along +z; the calls are counted.
class BenchActorWorld : public Talmor_ServerActor_World
{
public:
    bool GetMarkerTransform(Talmor_ServerEntity_Actor& xActor, u32, Kelto_Vector_3& rxPosition,
                            Kelto_Matrix_3x3& rxOrientation) override
    {
        ++m_uMuzzles;
        rxPosition = xActor.GetPosition() + Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        rxOrientation.SetIdentity();
        return true;
    }
    u64 m_uMuzzles = 0;
};

class SoldierOwner : public Vesk_TestNullBrainOwner
{
public:
    explicit SoldierOwner(u32 uGuid) : m_uGuid(uGuid) {}
    void GetGUID(u32& ruGuid) override { ruGuid = m_uGuid; }
    u32 m_uGuid;
};

class SoldierBrain : public Vesk_Project_Brain
{
public:
    explicit SoldierBrain(Vesk_BrainOwner* pxOwner) : Vesk_Project_Brain(pxOwner) {}
    ~SoldierBrain() override
    {
        RemoveAllBehaviours();
        Shutdown();
    }
    u32 GetBehaviourTreeKey() override { return uFIRE_TREE_KEY; }
    void Start()
    {
        SetFlag(FLAG_ACTIVE, true);
        OnActivate();
    }
};

void BM_BehaviourTrees_32SoldiersFiringAmong36Actors_60HzFrame(benchmark::State& xState)
{
    BenchStartOnce();
    static BenchActorWorld s_xWorld;
    static bool s_bWorld = false;
    if (!s_bWorld)
    {
        // The soldiers have no squads, collision data or client twins here: those reports are expected.
        Kelto_Assert_IgnoreAll(true);
        Kelto_Platform_RecordMainThread();
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_CommandConsole::Initialise();
        Kelto_Timers::SetMaxFrameRate(0.0f);
        Kelto_Timers::Initialise();
        Kelto_Entity_System::Initialise();
        // The network is the server's already (BenchStartOnce).
        Talmor_ServerActor_World::Set(&s_xWorld);
        Vesk_Behaviour_BTC_HasThreat::Cmd_SetHasThreat(true, false, false);
        Vesk_BehaviourParams* pxSerial = Serial(EXECUTE_ALL, {TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT),
                                                               TreeNode(Talmor_Behaviour_BTA_FireWeapon::uTYPE)});
        u32 uNext = 1;
        pxSerial->RenumberNodes(uNext);
        AddTree(uFIRE_TREE_KEY, pxSerial);
        s_bWorld = true;
    }
    // Side by side along x, all facing +z: nobody stands in another's line, so every walk is whole.
    std::vector<Talmor_ServerEntity_Actor*> apxActors;
    std::vector<BenchRifle*> apxRifles;
    for (u32 u = 0; u < uNUM_ACTORS; ++u)
    {
        Talmor_ServerEntity_Actor::Create(uFIRST_ACTOR + u);
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uFIRST_ACTOR + u);
        if (!pxActor)
        {
            Kelto_BenchCheckFailed(xState, "actor %u could not be made", uFIRST_ACTOR + u);
            return;
        }
        pxActor->SetActive(true);
        pxActor->SetAllegiance(uBENCH_ALLEGIANCE);
        pxActor->SetPosition(Kelto_Vector_3(2.0f * static_cast<f32>(u), 0.0f, 0.0f));
        Talmor_Inventory_Group* pxWeapons = new Talmor_Inventory_Group(
            pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
        BenchRifle* pxRifle = new BenchRifle(pxWeapons);
        pxWeapons->RequestItem(uBENCH_RIFLE, true);
        pxWeapons->Update();
        pxRifle->BeginIdling(pxRifle->GetCurrentState(), true, 0);
        pxRifle->Update();
        apxActors.push_back(pxActor);
        apxRifles.push_back(pxRifle);
    }
    std::vector<SoldierOwner*> apxOwners;
    std::vector<SoldierBrain*> apxBrains;
    for (u32 u = 0; u < uNUM_BRAINS; ++u)
    {
        apxOwners.push_back(new SoldierOwner(uFIRST_ACTOR + u));
        apxBrains.push_back(new SoldierBrain(apxOwners.back()));
        apxBrains.back()->Start();
    }
    // Into the bursts: the first waits the second a soldier takes to raise his rifle; each rifle
    // then stays busy firing from the frame its soldier asked for the burst.
    auto FireNodeOf = [](const SoldierBrain* pxBrain) -> const Talmor_Behaviour_BTA_FireWeapon* {
        const Vesk_Behaviour* pxTop = pxBrain->GetTopBehaviour();
        return pxTop ? static_cast<const Talmor_Behaviour_BTA_FireWeapon*>(
                           pxTop->FindChildWithType(Talmor_Behaviour_BTA_FireWeapon::uTYPE, true))
                     : nullptr;
    };
    u32 uBusy = 0;
    for (u32 uWarm = 0; uWarm < 300 && uBusy < uNUM_BRAINS; ++uWarm)
    {
        for (u32 u = 0; u < uNUM_BRAINS; ++u)
        {
            apxBrains[u]->DoPerFrameUpdate(static_cast<f32>(dFRAME_SECONDS));
            apxBrains[u]->DoOnEndUpdate();
            const Talmor_Behaviour_BTA_FireWeapon* pxFire = FireNodeOf(apxBrains[u]);
            if (pxFire && pxFire->IsFiring() && apxRifles[u]->IsReadyToUse())
            {
                apxRifles[u]->BeginUsing(Talmor_Inventory_Item::IDLING, 3, 0);
                apxRifles[u]->Update();
                ++uBusy;
            }
        }
    }
    const u64 uMuzzlesBefore = s_xWorld.m_uMuzzles;
    f64 dSeconds = 0.0;
    u32 uFrame = 0;
    for (auto _ : xState)
    {
        const auto xStart = std::chrono::steady_clock::now();
        for (SoldierBrain* pxBrain : apxBrains)
        {
            pxBrain->DoPerFrameUpdate(static_cast<f32>(dFRAME_SECONDS));
            if (uFrame % uFRAMES_PER_SCHEDULED_UPDATE == 0)
                pxBrain->UpdateBehaviours(0.1f);
            pxBrain->DoOnEndUpdate();
        }
        dSeconds += std::chrono::duration<f64>(std::chrono::steady_clock::now() - xStart).count();
        ++uFrame;
    }
    // Every soldier fired all along and walked the actors once a frame.
    u32 uFiring = 0;
    for (SoldierBrain* pxBrain : apxBrains)
    {
        const Talmor_Behaviour_BTA_FireWeapon* pxFire = FireNodeOf(pxBrain);
        uFiring += pxFire && pxFire->IsActive() && !pxFire->IsFinished() && pxFire->IsFiring() ? 1 : 0;
    }
    const u64 uWalks = s_xWorld.m_uMuzzles - uMuzzlesBefore;
    const bool bSame = uFiring == uNUM_BRAINS && uWalks == static_cast<u64>(uNUM_BRAINS) * uFrame;
    if (Kelto_BenchSidesDiffer(!bSame))
        Kelto_BenchCheckFailed(xState, "%u of %u soldiers kept firing, %llu walks in %u frames", uFiring, uNUM_BRAINS,
                               static_cast<unsigned long long>(uWalks), uFrame);
    const f64 dPerFrame = uFrame ? dSeconds / uFrame : 0.0;
    xState.counters["soldiers"] = uNUM_BRAINS;
    xState.counters["actors"] = uNUM_ACTORS;
    xState.counters["us_per_frame"] = dPerFrame * 1e6;
    xState.counters["share_of_60hz_frame"] = dPerFrame / dFRAME_SECONDS;
    for (SoldierBrain* pxBrain : apxBrains)
        delete pxBrain;
    for (SoldierOwner* pxOwner : apxOwners)
        delete pxOwner;
    Kelto_Entity_System::DestroyAllEntities();
}

void BM_BehaviourTrees_ContinuousAndParallel_32Brains_60HzFrame(benchmark::State& xState)
{
    RunBrains(xState, uMANAGERS_TREE_KEY, 22);
}
void BM_BehaviourTrees_RangeAndLOSConditions_32Brains_60HzFrame(benchmark::State& xState)
{
    BenchStartOnce();
    // Every condition held on every test, so all nine nodes are still running; and the world
    // the sight lines pass is there to stop one that crosses its far wall.
    Kelto_LOS_InputData xAcross(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_LOS::uNO_ENTITY,
                                100.0f);
    const bool bWorld = Kelto_LOS::QueryWorld(xAcross)->m_fDistanceToIntersection < 100.0f;
    RunBrains(xState, uCONDITIONS_TREE_KEY, 9, bWorld ? 9 : 0xFFFFFFFFu);
}

void BM_BehaviourTrees_TimingBlackboardAndMessageDecorators_32Brains_60HzFrame(benchmark::State& xState)
{
    RunBrains(xState, uDECORATORS_TREE_KEY, 10);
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
BENCHMARK(BM_BehaviourTrees_32SoldiersFiringAmong36Actors_60HzFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(uNUM_FRAMES);

BENCHMARK(BM_BehaviourTrees_RangeAndLOSConditions_32Brains_60HzFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(uNUM_FRAMES);
BENCHMARK(BM_BehaviourTrees_TimingBlackboardAndMessageDecorators_32Brains_60HzFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(uNUM_FRAMES);
BENCHMARK(BM_BehaviourTrees_LookAtAndTurnTo_32ActorBrains_60HzFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(uNUM_FRAMES);

KELTO_BENCH_MAIN();
