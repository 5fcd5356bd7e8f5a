// Behaviour trees read from arbitrary bytes; the first byte chooses the reader:
// 0: a parameter tree (node records with their blocks), through the parameter
//    factory with the node library's table of framework classes; a tree that
//    reads whole is written back and must read back the same;
// 1: a saved behaviour subtree, built by a brain whose factory knows three
//    classes of the three pool size classes besides the node library's; whatever
//    was read is released and no pool element may be left behind, whether the
//    read failed or not (a parameter object left behind is a leak the sanitizer
//    reports). A subtree that reads whole is updated once, on both walks, before it
//    is stopped: the managers run on the children and records they restored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_any_expression_elements.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_choosenode.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canchoosenode.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_stopwatch.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_continuous.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_probability.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_reference.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_sentinel.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "tests/support/vesk_test_nullbrainowner.h"

namespace
{
template <u32 SIZE> class SizedBehaviour : public Vesk_Behaviour
{
public:
    SizedBehaviour(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    ~SizedBehaviour() override {}
    u8 m_aucPad[SIZE - sizeof(Vesk_Behaviour)];
};

class FuzzBrain : public Vesk_Brain
{
public:
    using Vesk_Brain::Vesk_Brain;
    u32 GetBehaviourSize(u32 uType) override
    {
        switch (uType)
        {
        case 1: return sizeof(SizedBehaviour<96>);
        case 2: return sizeof(SizedBehaviour<200>);
        case 3: return sizeof(SizedBehaviour<1000>);
        default: return Vesk_Brain::GetBehaviourSize(uType);
        }
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        switch (uType)
        {
        case 1: return ::new (pMemory) SizedBehaviour<96>(uType, this);
        case 2: return ::new (pMemory) SizedBehaviour<200>(uType, this);
        case 3: return ::new (pMemory) SizedBehaviour<1000>(uType, this);
        default: return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
        }
    }
};

Vesk_TestNullBrainOwner* g_pxOwner = nullptr;
FuzzBrain* g_pxBrain = nullptr;

u32 LiveBehaviours()
{
    return Vesk_Brain::GetNumSmallBehaviours() + Vesk_Brain::GetNumMediumBehaviours() +
           Vesk_Brain::GetNumLargeBehaviours();
}

void ReadParams(const uint8_t* pucData, size_t uSize)
{
    Vesk_BehaviourParams* pxTree = nullptr;
    bool bOk = true;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        pxTree = Vesk_BehaviourParams::ReadTreeFromChunkStream(s, bOk);
    });
    if (bOk && pxTree)
    {
        const std::vector<u8> aucWritten =
            kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { Vesk_BehaviourParams::WriteTreeToChunkStream(pxTree, s); });
        Vesk_BehaviourParams* pxAgain = nullptr;
        kelto_fuzz::RequireEqualRewrite(
            aucWritten,
            [&](Kelto_Chunk_Stream& s) {
                bool bAgain = true;
                pxAgain = Vesk_BehaviourParams::ReadTreeFromChunkStream(s, bAgain);
                return bAgain && pxAgain;
            },
            [&](Kelto_Chunk_Stream& s) { Vesk_BehaviourParams::WriteTreeToChunkStream(pxAgain, s); });
        delete pxAgain;
    }
    delete pxTree;
}

void ReadBehaviours(const uint8_t* pucData, size_t uSize)
{
    Vesk_Behaviour* pxTree = nullptr;
    bool bOk = true;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) {
        pxTree = Vesk_Behaviour::ReadTreeFromChunkStream(g_pxBrain, s, bOk);
    });
    if (pxTree)
    {
        if (bOk)
        {
            // Whatever state was read, the walks must hold.
            pxTree->CountActive();
            pxTree->IsInterruptible();
            pxTree->DoUpdate(0.1f);
            pxTree->DoPerFrameUpdate(0.033f);
            pxTree->RequestInterrupt();
            pxTree->DoUpdate(0.3f);
            pxTree->Stop();
        }
        g_pxBrain->DestroyBehaviour(pxTree);
    }
    if (LiveBehaviours() != 0 || !Vesk_Brain::GetSmallPool()->IsEmpty() || !Vesk_Brain::GetMediumPool()->IsEmpty() ||
        !Vesk_Brain::GetLargePool()->IsEmpty())
        __builtin_trap();
}

std::vector<u8> WithKind(u8 ucKind, const std::vector<u8>& aucBytes)
{
    std::vector<u8> auc(1, ucKind);
    auc.insert(auc.end(), aucBytes.begin(), aucBytes.end());
    return auc;
}

// The game's score item as the double factory makes it: a kind of its own with no block beyond the base.
class FuzzGameScoreItem : public Vesk_ChooseNode_ScoreItem
{
public:
    FuzzGameScoreItem() : Vesk_ChooseNode_ScoreItem(100000) {}
    Vesk_ChooseNode_ScoreItem* Clone() const override { return new FuzzGameScoreItem(*this); }
    f32 ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData&) override { return 0.5f; }
};

Vesk_ChooseNode_ScoreItem* FuzzScoreItemFactory(u32 uType) { return uType == 100000 ? new FuzzGameScoreItem : nullptr; }

// Every score item kind, the game's among them, and the pick item of the kind.
void SeedChoice(Vesk_ChooseNode_Choice& rxChoice, u32 uPickType)
{
    for (u32 uType : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 100000u})
        rxChoice.m_xScoreItems.push_back(Vesk_ChooseNode_ScoreItem::Create(uType));
    delete rxChoice.m_pxPickItem;
    rxChoice.m_pxPickItem = Vesk_ChooseNode_PickItem::Create(uPickType);
}

Vesk_BehaviourParams* SeedNode(u32 uType, std::vector<Vesk_BehaviourParams*> apxChildren = {})
{
    Vesk_BehaviourParams* pxNode = Vesk_BehaviourParams::Create(uType, uType);
    for (Vesk_BehaviourParams* pxChild : apxChildren)
        pxNode->AddChild(pxChild);
    return pxNode;
}

// A tree of every node class the table makes, and plain nodes of the brain's own types; the
// timing decorators nest under one another. The managers run side by side under a Parallel,
// with their own data: Probability weights (a constant per child, one child sharing a bucket with
// another), a Continuous period, Reference entries (a condition and an empty one) and Sentinel
// node IDs.
Vesk_BehaviourParams* SeedTree()
{
    Vesk_BehaviourParams* pxProbability = SeedNode(702, {SeedNode(916), SeedNode(917), SeedNode(110)});
    Vesk_BehaviourParams* pxContinuous = SeedNode(704, {SeedNode(917), SeedNode(703, {SeedNode(916), SeedNode(110)})});
    static_cast<Vesk_BehaviourParams_BTM_Continuous*>(pxContinuous)->SetPeriod(0.5f);
    Vesk_BehaviourParams* pxReference = SeedNode(705);
    Vesk_BehaviourParams* pxSentinel = SeedNode(706, {SeedNode(917), SeedNode(916), SeedNode(110)});
    // First, so that the saved seed holds the managers running: the Continuous keeps the Parallel going.
    Vesk_BehaviourParams* pxManagers = SeedNode(703, {pxProbability, pxContinuous, pxReference, pxSentinel});
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxManagers)->SetExecutionMode(EXECUTE_ALL);
    Vesk_BehaviourParams* pxRoot = SeedNode(
        701, {pxManagers, SeedNode(801, {SeedNode(808, {SeedNode(813, {SeedNode(916)})})}),
              SeedNode(802, {SeedNode(804, {SeedNode(803)})}),
              SeedNode(908, {SeedNode(916), SeedNode(915, {SeedNode(917)}), SeedNode(909, {SeedNode(917)})}),
              SeedNode(110), SeedNode(121), SeedNode(1, {}), SeedNode(701, {SeedNode(1)}), SeedNode(109),
              SeedNode(109), SeedNode(919), SeedNode(919)});
    // The choices: every pick kind once.
    u32 uPickType = 0;
    for (Vesk_BehaviourParams* pxChild = pxRoot->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        if (pxChild->IsBaseOrDerivativeOf(109))
            SeedChoice(static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(pxChild)->m_xChoice, uPickType++ % 4);
        else if (pxChild->IsBaseOrDerivativeOf(919))
            SeedChoice(static_cast<Vesk_BehaviourParams_BTC_CanChooseNode*>(pxChild)->m_xChoice, uPickType++ % 4);
    }
    u32 uNext = 1;
    pxRoot->RenumberNodes(uNext);
    Vesk_BehaviourParams_BTM_Probability* pxWeights = static_cast<Vesk_BehaviourParams_BTM_Probability*>(pxProbability);
    f32 fWeight = 1.0f;
    for (Vesk_BehaviourParams* pxChild = pxProbability->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
        pxWeights->AddWeight(pxChild->GetNodeID(), Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fWeight++)));
    pxWeights->AddWeight(pxProbability->GetFirstChild()->GetNodeID() + 8,
                         Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.5f)));
    Vesk_BehaviourParams_BTM_Reference* pxEntries = static_cast<Vesk_BehaviourParams_BTM_Reference*>(pxReference);
    Kelto_Any_Expression xCondition;
    auto* pxConstant = static_cast<Kelto_Any_ExpressionElement_Constant*>(CreateTreeNode(KELTO_EXPRESSION_CONSTANT));
    pxConstant->SetValue(Kelto_Any_Type(false));
    xCondition.SetRoot(pxConstant);
    pxEntries->ClearReferences();
    pxEntries->AddReference(xCondition, 0x1234u);
    pxEntries->AddReference(Kelto_Any_Expression(), 0);
    Vesk_BehaviourParams_BTM_Sentinel* pxParts = static_cast<Vesk_BehaviourParams_BTM_Sentinel*>(pxSentinel);
    pxParts->m_uMainNodeID = pxSentinel->GetFirstChild()->GetNodeID();
    pxParts->m_uSuccessNodeID = pxSentinel->GetFirstChild()->GetSibling()->GetNodeID();
    pxParts->m_uFinalNodeID = pxSentinel->GetFirstChild()->GetSibling()->GetSibling()->GetNodeID();
    // The Stopwatch counts in a variable no brain of the fuzzer has: its start is refused.
    Vesk_BehaviourParams* pxWatch = pxRoot->GetFirstChild()->GetSibling()->GetFirstChild()->GetFirstChild();
    static_cast<Vesk_BehaviourParams_BTD_Stopwatch*>(pxWatch)->m_xVariable = Kelto_Any_BlackboardVar(0x11u, 0x22u);
    return pxRoot;
}

void WriteSeeds()
{
    Vesk_BehaviourParams* pxParams = SeedTree();
    kelto_fuzz::WriteSeed("params", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                 Vesk_BehaviourParams::WriteTreeToChunkStream(pxParams, s);
                                             })));
    bool bOk = true;
    Vesk_Behaviour* pxBuilt = g_pxBrain->BuildBehaviourTree(pxParams, 0, bOk);
    if (pxBuilt)
    {
        pxBuilt->Activate();
        pxBuilt->DoUpdate(0.1f);
        kelto_fuzz::WriteSeed("framework_behaviours", WithKind(1, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                               pxBuilt->WriteTreeToChunkStream(s);
                                                           })));
        pxBuilt->Stop();
        g_pxBrain->DestroyBehaviour(pxBuilt);
    }
    delete pxParams;
    Vesk_Behaviour* pxRoot = g_pxBrain->CreateBehaviour(1);
    pxRoot->CreateChildWithType(2, nullptr, true)->CreateChildWithType(3, nullptr, false);
    pxRoot->CreateChildWithType(1, nullptr, false);
    pxRoot->Start();
    kelto_fuzz::WriteSeed("behaviours", WithKind(1, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                     pxRoot->WriteTreeToChunkStream(s);
                                                 })));
    pxRoot->Stop();
    g_pxBrain->DestroyBehaviour(pxRoot);
}
// The brain and the pools go before the memory manager looks for leaks at exit.
void Release()
{
    delete g_pxBrain;
    g_pxBrain = nullptr;
    delete g_pxOwner;
    g_pxOwner = nullptr;
    Vesk_Brain::ShutdownStatic();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Vesk_Brain::InitialiseStatic();
    Vesk_ChooseNode_ScoreItem::SetProjectFactory(&FuzzScoreItemFactory);
    g_pxOwner = new Vesk_TestNullBrainOwner;
    g_pxBrain = new FuzzBrain(g_pxOwner);
    // After the brain list exists, so that it is still there when this runs.
    std::atexit(&Release);
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    if (pucData[0] % 2 == 0)
        ReadParams(pucData + 1, uSize - 1);
    else
        ReadBehaviours(pucData + 1, uSize - 1);
    return 0;
}
