#ifndef VESK_BT_TEST_SUPPORT_H
#define VESK_BT_TEST_SUPPORT_H

// Scripted children for behaviour-tree nodes: actions whose runs succeed or
// fail at once or after a number of scheduled updates, and conditions whose
// test answers are set by the test and counted; a brain that builds them
// beside the node library's classes and keeps a small blackboard; trees of
// parameters registered under a key and built the way a brain builds them.

#include <map>
#include <utility>
#include <vector>

#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_base.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace vesk_bt_test
{
// Scripted actions 5101 to 5109, scripted conditions 5201 to 5209.
const u32 A1 = 5101, A2 = 5102, A3 = 5103, A4 = 5104;
const u32 C1 = 5201, C2 = 5202, C3 = 5203;

enum : int
{
    RUN_SUCCEEDS = 1,
    RUN_FAILS = 2,
};

struct ActionScript
{
    // The result of each run in turn; the last one repeats.
    std::vector<int> aiRuns = {RUN_SUCCEEDS};
    // Scheduled updates a run takes; 0 finishes it in its start.
    int iUpdates = 0;
    bool bRefuseStart = false;
    bool bInterruptible = true;
    // What GetStartOutcome answers; -1 leaves the action's own answer (run).
    int iOutcome = -1;
    int iStarts = 0;
    int iStops = 0;
    int iUpdatesSeen = 0;
    int iInterrupts = 0;
};

inline std::map<u32, ActionScript>& Actions()
{
    static std::map<u32, ActionScript> s_x;
    return s_x;
}

struct ConditionScript
{
    bool bResult = true;
    int iTests = 0;
};

inline std::map<u32, ConditionScript>& Conditions()
{
    static std::map<u32, ConditionScript> s_x;
    return s_x;
}

class ScriptedAction : public Vesk_Behaviour_BTA_Base
{
public:
    ScriptedAction(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~ScriptedAction() override {}
    bool Activate() override
    {
        ActionScript& rxScript = Actions()[GetType()];
        if (rxScript.bRefuseStart || !Vesk_Behaviour_BTA_Base::Activate())
            return false;
        m_iRun = rxScript.iStarts++;
        m_iUpdatesLeft = rxScript.iUpdates;
        if (m_iUpdatesLeft == 0)
            EndRun();
        return true;
    }
    bool OnStop() override
    {
        ++Actions()[GetType()].iStops;
        return Vesk_Behaviour_BTA_Base::OnStop();
    }
    void Update(f32) override
    {
        ++Actions()[GetType()].iUpdatesSeen;
        if (!IsFinished() && m_iUpdatesLeft > 0 && --m_iUpdatesLeft == 0)
            EndRun();
    }
    bool CanBeInterrupted() override { return Actions()[GetType()].bInterruptible; }
    int GetStartOutcome() override
    {
        const int iOutcome = Actions()[GetType()].iOutcome;
        return iOutcome < 0 ? Vesk_Behaviour_BTA_Base::GetStartOutcome() : iOutcome;
    }
    void OnInterruptRequest() override { ++Actions()[GetType()].iInterrupts; }

private:
    void EndRun()
    {
        const std::vector<int>& aiRuns = Actions()[GetType()].aiRuns;
        const int iResult = aiRuns[std::min<size_t>(static_cast<size_t>(m_iRun), aiRuns.size() - 1)];
        SetFailed(iResult == RUN_FAILS);
        SetFinished(true);
    }
    int m_iRun = 0;
    int m_iUpdatesLeft = 0;
};

class ScriptedCondition : public Vesk_Behaviour_BTC_Base
{
public:
    ScriptedCondition(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTC_Base(uType, pxBrain) {}
    ~ScriptedCondition() override {}
    bool DoTest(s32) override
    {
        ConditionScript& rxScript = Conditions()[GetType()];
        ++rxScript.iTests;
        return rxScript.bResult;
    }
};

inline bool IsScriptedAction(u32 uType) { return uType >= 5101 && uType <= 5109; }
inline bool IsScriptedCondition(u32 uType) { return uType >= 5201 && uType <= 5209; }

class BTTestBrain : public Vesk_Brain
{
public:
    explicit BTTestBrain(Vesk_BrainOwner* pxOwner) : Vesk_Brain(pxOwner) {}
    ~BTTestBrain() override { Shutdown(); }
    u32 GetBehaviourSize(u32 uType) override
    {
        if (IsScriptedAction(uType))
            return static_cast<u32>(sizeof(ScriptedAction));
        if (IsScriptedCondition(uType))
            return static_cast<u32>(sizeof(ScriptedCondition));
        return Vesk_Brain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (IsScriptedAction(uType))
            return ::new (pMemory) ScriptedAction(uType, this);
        if (IsScriptedCondition(uType))
            return ::new (pMemory) ScriptedCondition(uType, this);
        return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
    }
    // The brain's blackboard: variables exist only where a test put them, and keep their kind.
    bool GetVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue) override
    {
        auto xIt = m_xVariables.find(Key(xKey));
        if (xIt == m_xVariables.end())
            return false;
        rxValue = xIt->second;
        return true;
    }
    bool SetVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue) override
    {
        auto xIt = m_xVariables.find(Key(xKey));
        if (xIt == m_xVariables.end() || xIt->second.GetType() != xValue.GetType())
            return false;
        xIt->second = xValue;
        return true;
    }
    static std::pair<u32, u32> Key(const Kelto_Any_BlackboardVar& x)
    {
        return {x.m_uBlackboardHashID, x.m_uVariableHashID};
    }
    std::map<std::pair<u32, u32>, Kelto_Any_Type> m_xVariables;
};

// A params node: the node library's class for a framework type, a plain node for a scripted one.
inline Vesk_BehaviourParams* Node(u32 uType, std::vector<Vesk_BehaviourParams*> apxChildren = {})
{
    Vesk_BehaviourParams* pxNode = Vesk_BehaviourParams::Create(
        (IsScriptedAction(uType) || IsScriptedCondition(uType)) ? VESK_BP_TYPE_BT_NODE : uType, uType);
    for (Vesk_BehaviourParams* pxChild : apxChildren)
        pxNode->AddChild(pxChild);
    return pxNode;
}

inline Vesk_BehaviourParams* Manager(u32 uType, s32 iPolicy, std::vector<Vesk_BehaviourParams*> apxChildren)
{
    Vesk_BehaviourParams* pxNode = Node(uType, std::move(apxChildren));
    static_cast<Vesk_BehaviourParams_BTM_Base*>(pxNode)->SetExecutionMode(iPolicy);
    return pxNode;
}

class BTFixture : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        Actions().clear();
        Conditions().clear();
        m_pxBrain = new BTTestBrain(&m_xOwner);
    }
    void TearDown() override
    {
        for (Vesk_Behaviour*& rpxRoot : m_apxRoots)
        {
            rpxRoot->Stop();
            m_pxBrain->DestroyBehaviour(rpxRoot);
        }
        m_apxRoots.clear();
        delete m_pxBrain;
        VeskFixture::TearDown();
    }
    // Registers the parameters as a tree (nodes numbered from 1) and builds its behaviours.
    Vesk_Behaviour* Build(Vesk_BehaviourParams* pxRoot, u32 uKey = 0)
    {
        if (uKey == 0)
            uKey = 7000 + static_cast<u32>(m_apxRoots.size());
        Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree;
        pxTree->SetKey(uKey);
        pxTree->AdoptNodes(pxRoot);
        EXPECT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
        bool bOk = true;
        Vesk_Behaviour* pxBehaviour = m_pxBrain->BuildBehaviourTree(pxRoot, uKey, bOk);
        EXPECT_TRUE(bOk);
        if (pxBehaviour)
            m_apxRoots.push_back(pxBehaviour);
        return pxBehaviour;
    }
    // One scheduled update of the subtree, as the brain runs it.
    static void Tick(Vesk_Behaviour* pxRoot, f32 fSeconds = 0.1f) { pxRoot->DoUpdate(fSeconds); }
    static Vesk_Behaviour* Child(Vesk_Behaviour* pxParent, u32 uIndex)
    {
        Vesk_Behaviour* pxChild = pxParent->GetFirstChild();
        for (u32 u = 0; pxChild && u < uIndex; ++u)
            pxChild = pxChild->GetSibling();
        return pxChild;
    }
    // Game time moves on in frames of at most 0.1 s.
    void AdvanceGameTime(f64 dSeconds)
    {
        for (; dSeconds > 1e-9; dSeconds -= 0.1)
            Frame(dSeconds < 0.1 ? dSeconds : 0.1);
    }
    BTTestBrain* m_pxBrain = nullptr;
    std::vector<Vesk_Behaviour*> m_apxRoots;
};
} // namespace vesk_bt_test

#endif
