/*
 * Surrounds a real movement behaviour with doubles that answer its questions and note its
 * requests. MovementFixture brings up the static navigation and entity systems and MakeMovement
 * has MoverBrain create the behaviour, which then asks that brain for search functors and steering
 * and reads position and motion from MoverOwner. Functors queued through Script are handed out in
 * order and counted until released, so a test can see that each one comes back. InstallLine must
 * run before a route is filled, because the points take their positions from the installed
 * waypoints.
 */
#ifndef VESK_MOVEMENT_TEST_SUPPORT_H
#define VESK_MOVEMENT_TEST_SUPPORT_H

// A movement behaviour over a graph of the test's own: an owner whose position, motion and
// orientation the test sets, a brain that records steering requests and hands out scripted
// functors, and a game-scene actor double for the game-scene traverser.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"
#include "tests/kelto/independent/ai/kelto_ai_test_graph.h"
#include "tests/project/vesk/vesk_test_support.h"

namespace vesk_movement_test
{
using Kelto_Navigation::STATUS_COMPLETE;
using Kelto_Navigation::STATUS_FAILED;
using Kelto_Navigation::STATUS_WORKING;

class MoverOwner : public vesk_test::DoubleOwner
{
public:
    // Gives the owner a defined facing for tests that never set one.
    MoverOwner() { m_xOrientation.SetIdentity(); }
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = m_xPosition; }
    bool GetRootMotion(Kelto_Vector_3& rxMotion) override
    {
        // Without motion the caller's vector is left untouched, so the return value has to be
        // checked first.
        if (!m_bHasMotion)
            return false;
        rxMotion = m_xMotion;
        return true;
    }
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override { rxOrientation = m_xOrientation; }
    // Counted but not stored: a turn request does not change what GetOrientation reports, and the
    // test keeps control of the facing.
    void SetOrientation(const Kelto_Matrix_3x3&) override { ++m_uOrientationSets; }

    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    bool m_bHasMotion = false;
    Kelto_Vector_3 m_xMotion{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xOrientation;
};

// A search that writes a scripted route after a scripted number of steps.
class MoveScriptedSearch : public Kelto_Navigation::PathFindFunctor
{
public:
    // The count starts again here, so one functor can be reused. With m_uStepsToFinish at 0 the
    // search ends inside Start; with 2, Start and the first Step report working and the second
    // Step reports the final status.
    u32 Start() override
    {
        m_uSteps = 0;
        m_uStatus = STATUS_WORKING;
        return Advance();
    }
    // One call is one step, whatever budget is passed in.
    u32 Step(u32) override
    {
        ++m_uSteps;
        return Advance();
    }
    u32 Stop() override { return m_uStatus; }
    bool NeedsRestart(const Kelto_Collection_LinkedList<u32>&) override { return false; }
    // What it was configured from.
    void ReadParams(Vesk_Behaviour* pxBehaviour, const Kelto_Navigation::FunctorParams& rxParams) override
    {
        // Keeps the addresses and not copies, so a test can check which behaviour and which
        // parameter object were used, as long as those still exist.
        m_apxReadBehaviours.push_back(pxBehaviour);
        m_apxReadParams.push_back(&rxParams);
    }

    std::vector<Kelto_Navigation::PathPoint> m_axRoute;
    std::vector<Vesk_Behaviour*> m_apxReadBehaviours;
    std::vector<const Kelto_Navigation::FunctorParams*> m_apxReadParams;
    u32 m_uStepsToFinish = 0;
    u32 m_uFinalStatus = STATUS_COMPLETE;
    u32 m_uSteps = 0;

private:
    u32 Advance()
    {
        if (m_uSteps < m_uStepsToFinish)
            return m_uStatus;
        // Points are appended only for a complete result. A scripted failure leaves the path as it
        // was.
        if (m_uFinalStatus == STATUS_COMPLETE && m_pxPath)
            for (const Kelto_Navigation::PathPoint& rxPoint : m_axRoute)
                m_pxPath->AddTail(rxPoint);
        m_uStatus = m_uFinalStatus;
        return m_uStatus;
    }
};

// A refinement that drops the route's last point at its end, then reports a scripted status.
class MoveScriptedRefine : public Kelto_Navigation::AnnotateRefineFunctor
{
public:
    u32 Start() override
    {
        m_uSteps = 0;
        m_uStatus = STATUS_WORKING;
        return Advance();
    }
    u32 Step(u32) override
    {
        ++m_uSteps;
        return Advance();
    }
    u32 Stop() override { return m_uStatus; }

    u32 m_uStepsToFinish = 0;
    // Fails by default, unlike the scripted search, so a test that wants a successful refinement
    // has to say so.
    u32 m_uFinalStatus = STATUS_FAILED;
    u32 m_uSteps = 0;

private:
    u32 Advance()
    {
        if (m_uSteps < m_uStepsToFinish)
            return m_uStatus;
        // Happens for a failed result as well, so a route can be shortened and still be reported
        // as failed. Points {0, 1, 2, 3} become {0, 1, 2}, while a single point stays, so the
        // route is never emptied here.
        if (m_pxPath && m_pxPath->GetCount() > 1)
            m_pxPath->RemoveTail();
        m_uStatus = m_uFinalStatus;
        return m_uStatus;
    }
};

inline std::vector<Kelto_Vector_3>& UseNodePayloads()
{
    static std::vector<Kelto_Vector_3> s_ax;
    return s_ax;
}

// The game-scene actor double: records each message it is handed (id and payload).
struct MoveReceivedMessage
{
    u16 usID;
    std::vector<u8> aucData;
};
inline std::vector<MoveReceivedMessage>& MoveActorMessages()
{
    // Shared by all actor doubles and kept between tests, which is why MovementFixture clears it
    // in SetUp.
    static std::vector<MoveReceivedMessage> s_ax;
    return s_ax;
}

// Has no ending of its own: it stays active until a test marks it finished, which lets the test
// choose the frame in which a game-scene link ends.
class MoveActorDouble : public Vesk_Behaviour
{
public:
    MoveActorDouble(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain) {}
    ~MoveActorDouble() override {}
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        const u8* pucData = static_cast<const u8*>(const_cast<Kelto_Message*>(pxMessage)->GetData());
        // The payload is copied, so it can be compared after the message itself is gone.
        MoveActorMessages().push_back(
            {pxMessage->GetID(), std::vector<u8>(pucData, pucData + pxMessage->GetDataSize())});
        return true;
    }
};

// Records every state the movement enters and each route it reports ready.
class RecordingMovement : public Vesk_Behaviour_Movement_Traversal<>
{
public:
    RecordingMovement(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_Movement_Traversal<>(uType, pxBrain) {}
    void SetState(s32 iState) override
    {
        // Noted before the base class acts, so if entering one state leads straight to another,
        // the list still shows them in the order entered.
        m_aiStates.push_back(iState);
        Vesk_Behaviour_Movement_Traversal<>::SetState(iState);
    }
    // Counts the report and does not pass it to the base class.
    void OnRouteReady() override { ++m_uRoutesReady; }
    std::vector<s32> m_aiStates;
    u32 m_uRoutesReady = 0;
};

class MoverBrain : public vesk_test::TestBrain
{
public:
    explicit MoverBrain(Vesk_BrainOwner* pxOwner) : vesk_test::TestBrain(pxOwner) {}

    u32 GetBehaviourSize(u32 uType) override
    {
        // Both this and CreateBehaviourHere read the recording flag, so it must not change between
        // the two calls; otherwise the object would be built in memory sized for another class.
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && m_bRecordingMovement)
            return static_cast<u32>(sizeof(RecordingMovement));
        if (uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR)
            return static_cast<u32>(sizeof(MoveActorDouble));
        return vesk_test::TestBrain::GetBehaviourSize(uType);
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (uType == VESK_BEHAVIOUR_TYPE_MOVEMENT && m_bRecordingMovement)
            return ::new (pMemory) RecordingMovement(uType, this);
        if (uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR)
            return ::new (pMemory) MoveActorDouble(uType, this);
        return vesk_test::TestBrain::CreateBehaviourHere(uType, pMemory);
    }
    // Scripted functors first, for the types queued; the navigation's own otherwise.
    Kelto_Navigation::NavigationFunctor* AcquirePathSearch(u32 uType) override
    {
        // Logged before the refusal check, so requests that get nothing are listed too.
        m_auAskedTypes.push_back(uType);
        // Refusal wins over the queue: a type listed here gets null even with a functor scripted
        // for it, and that functor stays queued.
        if (m_xRefused.count(uType))
            return nullptr;
        std::deque<Kelto_Navigation::NavigationFunctor*>& rxQueue = m_xScripted[uType];
        Kelto_Navigation::NavigationFunctor* pxFunctor = nullptr;
        if (!rxQueue.empty())
        {
            // First in, first out: two functors scripted for one type serve the first and second
            // request, and the third falls through to the base class.
            pxFunctor = rxQueue.front();
            rxQueue.pop_front();
        }
        else
            pxFunctor = vesk_test::TestBrain::AcquirePathSearch(uType);
        // Null results are not counted, so m_uOut is the number of functors really handed out and
        // not yet returned.
        if (pxFunctor)
            ++m_uOut;
        return pxFunctor;
    }
    void ReleasePathSearch(Kelto_Navigation::NavigationFunctor* pxFunctor) override
    {
        if (!pxFunctor)
            return;
        --m_uOut;
        m_axReleased.push_back(pxFunctor);
        // Scripted functors belong to the test and must not reach the base class, which releases
        // just what it supplied itself.
        if (!m_xOwned.count(pxFunctor))
            vesk_test::TestBrain::ReleasePathSearch(pxFunctor);
    }
    // The brain keeps a bare pointer and never deletes it, so the functor has to outlive its use
    // by the movement.
    void Script(u32 uType, Kelto_Navigation::NavigationFunctor* pxFunctor)
    {
        m_xScripted[uType].push_back(pxFunctor);
        m_xOwned.insert(pxFunctor);
    }
    void FaceDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override
    {
        // Recorded and then passed on, so the base class still acts on it; look directions below
        // are recorded alone.
        m_axFacings.push_back(xDirection);
        vesk_test::TestBrain::FaceDirection(xDirection, xRequest);
    }
    void SetLookDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest&) override
    {
        m_axLooks.push_back(xDirection);
    }
    void SetMovementVelocity(const Kelto_Vector_3& xVelocity, const Vesk_Brain_FacingRequest& xRequest) override
    {
        m_axMovements.push_back(xVelocity);
        vesk_test::TestBrain::SetMovementVelocity(xVelocity, xRequest);
    }
    // A negative value means no override. Zero is a real distance and is returned as it is.
    f32 GetLookAheadDistance() override { return m_fLookAhead >= 0.0f ? m_fLookAhead : vesk_test::TestBrain::GetLookAheadDistance(); }

    u32 ModeStackSize() const { return GetPhysicsTypeStackSize(); }
    s32 TopSavedMode() const { return GetTopPhysicsType(); }

    bool m_bRecordingMovement = false;
    f32 m_fLookAhead = -1.0f;
    std::map<u32, std::deque<Kelto_Navigation::NavigationFunctor*>> m_xScripted;
    std::set<Kelto_Navigation::NavigationFunctor*> m_xOwned;
    std::set<u32> m_xRefused;
    std::vector<u32> m_auAskedTypes;
    std::vector<Kelto_Navigation::NavigationFunctor*> m_axReleased;
    // Signed, so a release without a matching acquire shows as a negative number. Zero means
    // everything handed out came back.
    s32 m_uOut = 0;
    std::vector<Kelto_Vector_3> m_axFacings;
    std::vector<Kelto_Vector_3> m_axLooks;
    std::vector<Kelto_Vector_3> m_axMovements;
};

// SetFrameClock takes a plain function, so the time has to live outside the fixture. It stands
// still unless a test writes it.
inline f32 s_fMoveFrameClock = 0.0f;
inline f32 MoveFrameClock() { return s_fMoveFrameClock; }

// Waypoints 4 m apart along x with connections both ways (index 0 back, 1 on where both
// exist), a branch from the second point, and a waypoint of another group nothing reaches.
class MovementFixture : public vesk_test::VeskFixture
{
protected:
    void SetUp() override
    {
        VeskFixture::SetUp();
        Kelto_AI_Navigation_System::Initialise();
        Kelto_AI_Navigation_System::SetFrameClock(&MoveFrameClock);
        // TearDown does not shut this system down, so it may still be up from an earlier test.
        if (!Kelto_ClassifiedList_System::IsInitialised())
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::Initialise();
        MoveActorMessages().clear();
        m_pxMoverBrain = new MoverBrain(&m_xMover);
    }
    void TearDown() override
    {
        // The movement goes first because its brain destroys it, then the brain, then the
        // entities, and the navigation last, as the movement may still hold a route or functors
        // from it.
        DestroyMovement();
        delete m_pxMoverBrain;
        m_pxMoverBrain = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        Kelto_AI_Navigation_System::SetFrameClock(nullptr);
        // Static setting, put back so that a value chosen by one test does not reach the next.
        Kelto_AI_Navigation_System::SetWaypointingDistance(0.0f);
        Kelto_AI_Navigation_System::Shutdown();
        VeskFixture::TearDown();
    }

    // Line waypoints 0-3 at x = 0, 4, 8, 12; 4 a branch at (4, 0, 8); 5 alone at x = 40.
    void InstallLine(const std::vector<u16>& ausLineFlags = {}, u16 usGS2LinkFrom = 0xFFFF)
    {
        std::vector<kelto_ai_test::WaypointDesc> ax(6);
        for (u16 u = 0; u < 4; ++u)
        {
            ax[u].xPosition = Kelto_Vector_3(4.0f * u, 0.0f, 0.0f);
            ax[u].fRadius = 1.0f;
            // The link back is added before the link on, which fixes the connection indices that
            // Link later looks up. Waypoint 0 has no link back, so its link on is index 0.
            if (u > 0)
                ax[u].ausTargets.push_back(u - 1);
            if (u < 3)
                ax[u].ausTargets.push_back(u + 1);
            // A short list is fine: {0, f} gives waypoint 1 the flag f and leaves 2 and 3 with
            // their defaults.
            if (u < ausLineFlags.size())
                ax[u].usFlags = ausLineFlags[u];
            ax[u].ausLinkFlags.assign(ax[u].ausTargets.size(), 0);
            // At this point the last link is the onward one for waypoints 0 to 2. For 3, which has
            // none, it would be the link back to 2.
            if (u == usGS2LinkFrom)
                ax[u].ausLinkFlags.back() = Kelto_AI_NavConnection::FLAG_GS2;
        }
        // Added after the loop so that back() above still meant the onward link. The branch
        // becomes connection 2 of waypoint 1.
        ax[1].ausTargets.push_back(4);
        ax[1].ausLinkFlags.push_back(0);
        ax[4].xPosition = Kelto_Vector_3(4.0f, 0.0f, 8.0f);
        ax[4].ausTargets.push_back(1);
        ax[5].xPosition = Kelto_Vector_3(40.0f, 0.0f, 0.0f);
        ax[5].usGroup = 1;
        // Clearing first lets a test call this repeatedly, each time with a fresh graph free of
        // earlier blocks.
        Kelto_AI_Navigation_System::Clear();
        ASSERT_TRUE(Kelto_AI_Navigation_System::InstallNavigationData(kelto_ai_test::MakeGraph(ax)));
    }

    Vesk_Behaviour_Movement_Traversal<>* MakeMovement(bool bRecording = false)
    {
        // One movement exists at a time, and pointers returned earlier are dead after this.
        DestroyMovement();
        // Has to be set before the creation below, which reads it for both the size and the class.
        m_pxMoverBrain->m_bRecordingMovement = bRecording;
        m_pxMovementBehaviour = m_pxMoverBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
        EXPECT_NE(m_pxMovementBehaviour, nullptr);
        if (!m_pxMovementBehaviour)
            return nullptr;
        m_pxMovementBehaviour->Start();
        return static_cast<Vesk_Behaviour_Movement_Traversal<>*>(m_pxMovementBehaviour);
    }
    // The cast holds because passing true makes the brain build a RecordingMovement; a null result
    // passes through as null.
    RecordingMovement* MakeRecordingMovement() { return static_cast<RecordingMovement*>(MakeMovement(true)); }
    void DestroyMovement()
    {
        if (m_pxMovementBehaviour)
        {
            // Stopped first, so the behaviour can end its work while it and the brain are still
            // whole.
            m_pxMovementBehaviour->Stop();
            m_pxMoverBrain->DestroyBehaviour(m_pxMovementBehaviour);
        }
    }
    // A route of points the test writes: waypoint points on the line's waypoints.
    static void FillRoute(Kelto_Navigation::Path& rxPath, const std::vector<u16>& ausWaypoints)
    {
        rxPath.RemoveAll();
        for (u16 usWaypoint : ausWaypoints)
        {
            const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usWaypoint);
            // An unknown waypoint still yields a point with that ID, placed at the origin, so a
            // wrong number shows up as an odd position and not as a crash.
            rxPath.AddTail(Kelto_Navigation::PathPoint(usWaypoint, Kelto_Navigation::PATHPOINT_NO_LINK,
                                                       Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT,
                                                       pxWaypoint ? pxWaypoint->GetPosition() : Kelto_Vector_3(0, 0, 0)));
        }
    }
    // Sets a hand-made route on the movement, ready to walk.
    static void UseRoute(Vesk_Behaviour_Movement& rxMovement, const std::vector<u16>& ausWaypoints)
    {
        // Raw and refined routes get the same points, as if a refinement had changed nothing.
        FillRoute(rxMovement.GetRawRoute(), ausWaypoints);
        FillRoute(rxMovement.GetRefinedRoute(), ausWaypoints);
        // Taken after the filling, since FillRoute empties the path and any node held from before
        // is gone.
        rxMovement.SetCurrentPathPoint(rxMovement.GetRefinedRoute().GetHead());
    }
    static std::vector<Kelto_Vector_3> Positions(const Kelto_Navigation::Path& rxPath)
    {
        std::vector<Kelto_Vector_3> ax;
        for (const Kelto_Navigation::PathPointNode* p = rxPath.GetHead(); p; p = p->GetNext())
            ax.push_back(p->GetValue().m_xPosition);
        return ax;
    }
    static std::vector<u16> Waypoints(const Kelto_Navigation::Path& rxPath)
    {
        std::vector<u16> au;
        for (const Kelto_Navigation::PathPointNode* p = rxPath.GetHead(); p; p = p->GetNext())
            au.push_back(p->GetValue().m_usWaypointID);
        return au;
    }
    static Kelto_Navigation::PathPoint MovePoint(f32 x, f32 y, f32 z, u16 usWaypoint = KELTO_INVALID_WAYPOINT_ID)
    {
        // Without a waypoint ID the point carries no flags, so it is a bare position; with one it
        // is marked as a waypoint point.
        return Kelto_Navigation::PathPoint(usWaypoint, Kelto_Navigation::PATHPOINT_NO_LINK,
                                           usWaypoint == KELTO_INVALID_WAYPOINT_ID ? 0
                                                                                   : Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT,
                                           Kelto_Vector_3(x, y, z));
    }
    // The connection from one waypoint to another as the block-count call names it.
    static Kelto_AI_Navigation_System::ConnectionID Link(u16 usFrom, u16 usTo)
    {
        const Kelto_AI_NavVertex* pxFrom = Kelto_AI_Navigation_System::GetWaypoint(usFrom);
        // Finds the index by target: with the line installed, Link(0, 1) is {0, 0}, Link(1, 2) is
        // {1, 1} and the branch Link(1, 4) is {1, 2}. An unknown start waypoint skips the loop and
        // ends in the failure below.
        for (u16 u = 0; pxFrom && u < pxFrom->GetNumConnections(); ++u)
            if (pxFrom->GetConnection(u)->GetTarget() == usTo)
                return {usFrom, u};
        ADD_FAILURE() << "no connection " << usFrom << " to " << usTo;
        // A value has to be returned, but the test is already marked as failed, so this index
        // means nothing.
        return {usFrom, 0};
    }

    // The brain holds this owner's address, so TearDown deletes the brain before the fixture's
    // members go.
    MoverOwner m_xMover;
    MoverBrain* m_pxMoverBrain = nullptr;
    Vesk_Behaviour* m_pxMovementBehaviour = nullptr;
};
} // namespace vesk_movement_test

#endif
