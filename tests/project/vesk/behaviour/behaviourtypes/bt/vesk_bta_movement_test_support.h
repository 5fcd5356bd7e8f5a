#ifndef VESK_BTA_MOVEMENT_TEST_SUPPORT_H
#define VESK_BTA_MOVEMENT_TEST_SUPPORT_H

// The walking actions over a scripted movement child: a type-5 class whose searches answer
// what the test queues and which records every call, a brain that builds it (or, standing
// in for a vehicle brain, a type-5 child that is no movement), records look requests, and
// the trees of single action nodes the tests start and update.

#include <deque>
#include <vector>

#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_movement_test_support.h"

namespace vesk_bta_move_test
{
using Kelto_Navigation::STATUS_COMPLETE;
using Kelto_Navigation::STATUS_FAILED;
using Kelto_Navigation::STATUS_WORKING;

struct MovementScript
{

    // The answers of the asynchronous searches in turn; the default once they run out.
    std::deque<u32> auAsynch;
    u32 uAsynchDefault = STATUS_WORKING;
    u32 uSearchStatus = STATUS_WORKING;
    bool bFindAway = true;
    bool bFindPath = true;
    bool bFindPathTo = true;
    // The length of the straight route a found path gets, for the way still to go.
    f32 fRouteLength = 0.0f;

    std::vector<Kelto_Vector_3> axAsynchTo;
    std::vector<std::pair<Kelto_Vector_3, f32>> axAsynchAway;
    std::vector<std::pair<Kelto_Vector_3, f32>> axFindAway;
    std::vector<Kelto_Vector_3> axFindTo;
    std::vector<Kelto_Navigation::AStarFunctor*> apxFindPathSearches;
    std::vector<Kelto_Navigation::PathRefineFunctor*> apxFindPathRefines;
    // The bounds of each bounded flee search handed to FindPath, as it reads them back.
    std::vector<Kelto_Navigation::BoundedFleeParams> axBounds;
    std::vector<f32> afSpeedHints;
    f32 fArrival = -1.0f;
    int iStartWalks = 0;
    int iStopWalks = 0;
    int iMade = 0;
};

inline MovementScript& Script()
{
    static MovementScript s_x;
    return s_x;
}

class ScriptedMovement : public Vesk_Behaviour_Movement_Traversal<>
{
public:
    ScriptedMovement(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_Movement_Traversal<>(uType, pxBrain) { ++Script().iMade; }
    bool FindPathTo(const Kelto_Vector_3& xTarget) override
    {
        Script().axFindTo.push_back(xTarget);
        return Found(Script().bFindPathTo);
    }
    bool FindPathAwayFrom(const Kelto_Vector_3& xPosition, f32 fDistance) override
    {
        Script().axFindAway.push_back({xPosition, fDistance});
        return Found(Script().bFindAway);
    }
    bool FindPath(Kelto_Navigation::AStarFunctor* pxSearch, Kelto_Navigation::PathRefineFunctor* pxRefine) override
    {
        Script().apxFindPathSearches.push_back(pxSearch);
        if (pxSearch && pxSearch->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_BOUNDED_FLEE))
        {
            Kelto_Navigation::BoundedFleeParams xBounds;
            pxSearch->WriteParams(xBounds);
            Script().axBounds.push_back(xBounds);
        }
        Script().apxFindPathRefines.push_back(pxRefine);
        return Found(Script().bFindPath);
    }
    u32 AsynchFindPathTo(const Kelto_Vector_3& xTarget) override
    {
        Script().axAsynchTo.push_back(xTarget);
        return Asynch();
    }
    u32 AsynchFindPathAwayFrom(const Kelto_Vector_3& xPosition, f32 fDistance) override
    {
        Script().axAsynchAway.push_back({xPosition, fDistance});
        return Asynch();
    }
    u32 GetSearchStatus() override { return Script().uSearchStatus; }
    bool StartTraversingRoute() override
    {
        ++Script().iStartWalks;
        return true;
    }
    bool StopTraversingRoute() override
    {
        ++Script().iStopWalks;
        return true;
    }
    void SetSpeedHint(f32 fHint) override { Script().afSpeedHints.push_back(fHint); }
    void SetArrivalTolerance(f32 fTolerance) override { Script().fArrival = fTolerance; }
    // The test ends walks itself.
    void PerFrameUpdate(f32) override {}
    void EndWalk(bool bFailed)
    {
        SetFailed(bFailed);
        SetFinished(true);
    }

private:
    // A new search starts a new walk: the last one's result goes.
    void NewSearch()
    {
        SetFailed(false);
        SetFinished(false);
    }
    bool Found(bool bFound)
    {
        NewSearch();
        if (bFound)
            MakeRoute();
        return bFound;
    }
    u32 Asynch()
    {
        NewSearch();
        u32 uStatus = Script().uAsynchDefault;
        if (!Script().auAsynch.empty())
        {
            uStatus = Script().auAsynch.front();
            Script().auAsynch.pop_front();
        }
        if (uStatus == STATUS_COMPLETE)
            MakeRoute();
        return uStatus;
    }
    // A straight route of the scripted length from the owner along x.
    void MakeRoute()
    {
        Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
        GetBrain()->GetPosition(xOwner, 0);
        Kelto_Navigation::Path& rxRoute = GetRefinedRoute();
        SetCurrentPathPoint(nullptr);
        rxRoute.RemoveAll();
        rxRoute.AddTail(Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK, 0, xOwner));
        rxRoute.AddTail(Kelto_Navigation::PathPoint(KELTO_INVALID_WAYPOINT_ID, Kelto_Navigation::PATHPOINT_NO_LINK, 0,
                                                    xOwner + Kelto_Vector_3(Script().fRouteLength, 0.0f, 0.0f)));
        SetCurrentPathPoint(rxRoute.GetHead());
    }
};

// A type-5 child of another class, as a vehicle brain makes.
class NotAMovement : public Vesk_Behaviour
{
public:
    NotAMovement(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    ~NotAMovement() override {}
};

struct LookRequest
{
    Kelto_Vector_3 xPosition;
    Vesk_Brain_FacingRequest xRequest;
};

struct VelocityRequest
{
    Kelto_Vector_3 xVelocity;
    Vesk_Brain_FacingRequest xRequest;
};

class MoveActionBrain : public vesk_movement_test::MoverBrain
{
public:
    enum : int
    {
        CHILD_SCRIPTED = 0,
        CHILD_REAL = 1,
        CHILD_NOT_A_MOVEMENT = 2,
    };
    explicit MoveActionBrain(Vesk_BrainOwner* pxOwner) : vesk_movement_test::MoverBrain(pxOwner) {}
    u32 GetBehaviourSize(u32 uType) override
    {
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && m_iChild == CHILD_SCRIPTED)
            return static_cast<u32>(sizeof(ScriptedMovement));
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && m_iChild == CHILD_NOT_A_MOVEMENT)
            return static_cast<u32>(sizeof(NotAMovement));
        return vesk_movement_test::MoverBrain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && m_iChild == CHILD_SCRIPTED)
            return ::new (pMemory) ScriptedMovement(uType, this);
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && m_iChild == CHILD_NOT_A_MOVEMENT)
            return ::new (pMemory) NotAMovement(uType, this);
        return vesk_movement_test::MoverBrain::CreateBehaviourHere(uType, pMemory);
    }
    void LookAt(const Kelto_Vector_3& xPosition, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axLookAts.push_back({xPosition, xRequest});
    }
    void SetMovementVelocity(const Kelto_Vector_3& xVelocity, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axVelocities.push_back({xVelocity, xRequest});
        vesk_movement_test::MoverBrain::SetMovementVelocity(xVelocity, xRequest);
    }

    int m_iChild = CHILD_SCRIPTED;
    std::vector<LookRequest> m_axLookAts;
    std::vector<VelocityRequest> m_axVelocities;
};

inline Vesk_MetaValue Constant(const Kelto_Any_Type& xValue) { return Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue); }
// A meta value that never resolves: a blackboard reference with an empty key.
inline Vesk_MetaValue Unresolved() { return Vesk_MetaValue(); }

// The random generator's state, to draw what a node draws in the same order.
struct MoveRandomState
{
    int iLow = 0;
    int iHigh = 0;
    static MoveRandomState Now()
    {
        MoveRandomState x;
        Kelto_Random::GetState(x.iLow, x.iHigh);
        return x;
    }
    Kelto_RandomGenerator Copy() const
    {
        Kelto_RandomGenerator xCopy;
        xCopy.SetState(iLow, iHigh);
        return xCopy;
    }
};

class MoveActionFixture : public vesk_movement_test::MovementFixture
{
protected:
    void SetUp() override
    {
        MovementFixture::SetUp();
        Script() = MovementScript();
        m_pxBrain = new MoveActionBrain(&m_xMover);
        Kelto_Random::Seed(4242);
    }
    void TearDown() override
    {
        for (Vesk_Behaviour*& rpxRoot : m_apxRoots)
        {
            rpxRoot->Stop();
            m_pxBrain->DestroyBehaviour(rpxRoot);
        }
        m_apxRoots.clear();
        for (Kelto_ServerEntity_Node* pxNode : m_apxNodes)
        {
            pxNode->PreDestructionShutdown();
            delete pxNode;
        }
        m_apxNodes.clear();
        delete m_pxBrain;
        m_pxBrain = nullptr;
        MovementFixture::TearDown();
    }
    // The parameters of a framework node of the type, for the test to fill.
    template <class PARAMS> PARAMS* MakeParams(u32 uType)
    {
        return static_cast<PARAMS*>(Vesk_BehaviourParams::Create(uType, uType));
    }
    // Registers the parameters as a one-node tree and builds the node's behaviour.
    template <class NODE> NODE* BuildNode(Vesk_BehaviourParams* pxRoot)
    {
        const u32 uKey = 7100 + static_cast<u32>(m_apxRoots.size());
        Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree;
        pxTree->SetKey(uKey);
        pxTree->AdoptNodes(pxRoot);
        EXPECT_TRUE(Vesk_BehaviourTree_System::AddTree(pxTree));
        bool bOk = true;
        Vesk_Behaviour* pxBehaviour = m_pxBrain->BuildBehaviourTree(pxRoot, uKey, bOk);
        EXPECT_TRUE(bOk);
        EXPECT_NE(pxBehaviour, nullptr);
        if (pxBehaviour)
            m_apxRoots.push_back(pxBehaviour);
        return static_cast<NODE*>(pxBehaviour);
    }
    ScriptedMovement* ChildOf(Vesk_Behaviour* pxNode) const
    {
        Vesk_Behaviour* pxChild = pxNode->FindChildWithType(VESK_BEHAVIOUR_TYPE_MOVEMENT, false);
        return m_pxBrain->m_iChild == MoveActionBrain::CHILD_SCRIPTED ? static_cast<ScriptedMovement*>(pxChild) : nullptr;
    }
    // A location node the test owns, at a position.
    Kelto_ServerEntity_Node* MakeEntityAt(u32 uGuid, const Kelto_Vector_3& xPosition)
    {
        Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(uGuid);
        pxNode->SetPosition(xPosition);
        m_apxNodes.push_back(pxNode);
        return pxNode;
    }
    void DeleteEntity(Kelto_ServerEntity_Node* pxNode)
    {
        for (size_t u = 0; u < m_apxNodes.size(); ++u)
            if (m_apxNodes[u] == pxNode)
                m_apxNodes.erase(m_apxNodes.begin() + static_cast<long>(u));
        pxNode->PreDestructionShutdown();
        delete pxNode;
    }
    // Saves the node's subtree and reads it back as a new one.
    Vesk_Behaviour* SaveAndLoad(Vesk_Behaviour* pxNode)
    {
        Kelto_Chunk_Memory_Stream xOut(64, true);
        pxNode->WriteTreeToChunkStream(xOut);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(xOut.GetPosition()), static_cast<const void*>(xOut.GetBuffer()));
        bool bOk = true;
        Vesk_Behaviour* pxLoaded = Vesk_Behaviour::ReadTreeFromChunkStream(m_pxBrain, xIn, bOk);
        EXPECT_TRUE(bOk);
        if (pxLoaded)
        {
            m_apxRoots.push_back(pxLoaded);
            pxLoaded->DoRefresh();
        }
        return pxLoaded;
    }

    MoveActionBrain* m_pxBrain = nullptr;
    std::vector<Vesk_Behaviour*> m_apxRoots;
    std::vector<Kelto_ServerEntity_Node*> m_apxNodes;
};
} // namespace vesk_bta_move_test

#endif
