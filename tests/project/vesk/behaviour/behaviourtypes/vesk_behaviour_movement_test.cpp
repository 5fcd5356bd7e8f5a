/*
 * Exercises the movement behaviour through a test brain: route searches, walking, and saved state.
 * A search functor writes the raw route and a refiner turns it into the refined one, whose current
 * point the walk then follows with the link traverser that accepts the link. The brain hands out
 * functors by kind and keeps records of what it was asked for and what came back, so the tests can
 * check both results and ownership. Synchronous searches finish inside the call, while
 * asynchronous ones need the navigation system's update followed by the movement's per-frame
 * update. The saved-state tests build byte blocks by hand or write a live walk to a stream, load
 * it, and refresh before walking on.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"

#include <gtest/gtest.h>

#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/vesk/behaviour/behaviourtypes/vesk_movement_test_support.h"

using namespace vesk_movement_test;

namespace
{
// Adds nothing to MovementFixture but a suite name. gtest constructs a new fixture object for each
// test, so scripted functors, asked kinds and the mover's position kept in its members do not
// carry over from one test to the next.
class MovementSearchTest : public MovementFixture
{
};

// A saved movement block of version 4 over a base block of version 3.
struct SavedMovementDesc
{
    // The member order matters: the case tables further down fill this struct by position, as
    // routes, index, state, flags, tolerance, change count and raw count.
    std::vector<Kelto_Navigation::PathPoint> axRaw;
    std::vector<Kelto_Navigation::PathPoint> axRefined;
    // Index of the current point within the refined route. The all-ones value stands for no
    // current point and loads without a report, unlike an index that is merely past the end.
    u32 uIndex = 0xFFFFFFFFu;
    s32 iState = 0;
    u32 uFlags = 0;
    f32 fTolerance = 0.2f;
    u32 uChangeCount = 0;
    // Stored in place of the route's own count, when not -1.
    s64 iRawCount = -1;
};

// Writes the words in the order the loader expects them: movement version, base version, base
// state, raw route, refined route, then the five trailing values. A changed order or width here
// shifts all that follows it.
std::vector<u8> SavedMovementBlock(const SavedMovementDesc& x)
{
    Kelto_TestBytes b;
    b.U32(4).U32(3).U32(Vesk_Behaviour::STATE_ACTIVE);
    // iRawCount is 64 bits wide so that a large u32 such as 0xCCCCCCCD stays positive, passes this
    // test and narrows back unchanged, while -1 remains free to mean the real size. A forced count
    // changes this word alone, and the points written below still follow axRaw.
    b.U32(x.iRawCount >= 0 ? static_cast<u32>(x.iRawCount) : static_cast<u32>(x.axRaw.size()));
    for (const Kelto_Navigation::PathPoint& p : x.axRaw)
        b.U32(0).U16(p.m_usWaypointID).U8(p.m_ucLinkIndex).U8(p.m_ucFlags).F32(p.m_xPosition.x).F32(p.m_xPosition.y).F32(p.m_xPosition.z);
    b.U32(static_cast<u32>(x.axRefined.size()));
    for (const Kelto_Navigation::PathPoint& p : x.axRefined)
        b.U32(0).U16(p.m_usWaypointID).U8(p.m_ucLinkIndex).U8(p.m_ucFlags).F32(p.m_xPosition.x).F32(p.m_xPosition.y).F32(p.m_xPosition.z);
    // The change count is the last word, so cutting four bytes off the block removes just this
    // value and leaves both routes whole.
    b.U32(x.uIndex).S32(x.iState).U32(x.uFlags).F32(x.fTolerance).U32(x.uChangeCount);
    return b.Get();
}

// Loads the block into an existing movement and hands back the result. With puLeft set it also
// gives the bytes the loader did not consume, which shows how far it read even when it refused the
// block.
bool ReadSavedMovement(Vesk_Behaviour_Movement& rxMovement, const std::vector<u8>& auc, u32* puLeft = nullptr)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    const bool bOk = rxMovement.ReadFromChunkStream(xStream);
    if (puLeft)
        *puLeft = xStream.GetBytesLeft();
    return bOk;
}

// The state expected after a refused block or one from before version 4. The null current point
// belongs to it: with both routes emptied, a pointer kept from the old route would point at a
// removed node.
void ExpectMovementDefaults(Vesk_Behaviour_Movement& rxMovement)
{
    EXPECT_EQ(rxMovement.GetRawRoute().GetCount(), 0u);
    EXPECT_EQ(rxMovement.GetRefinedRoute().GetCount(), 0u);
    EXPECT_EQ(rxMovement.GetCurrentPathPoint(), nullptr);
    EXPECT_EQ(rxMovement.GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_EQ(rxMovement.GetMovementFlags(), 0u);
    EXPECT_FLOAT_EQ(rxMovement.GetArrivalTolerance(), 0.2f);
    EXPECT_EQ(rxMovement.GetRouteChangeCount(), 0u);
}
} // namespace

TEST_F(MovementSearchTest, TypeFiveIsTheMovementWithTheGameSceneTraverserAskedBeforeTheStandardOne)
{
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    EXPECT_STREQ(pxMovement->GetName(), "Movement");
    EXPECT_TRUE(pxMovement->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_MOVEMENT));
    EXPECT_FALSE(pxMovement->IsBaseOrDerivativeOf(VESK_BEHAVIOUR_TYPE_GS2_ACTOR));
    EXPECT_EQ(pxMovement->GetNumLinkTraversers(), 2u);
    EXPECT_EQ(pxMovement->GetGS2LinkTraverser().GetMovement(), pxMovement);
    EXPECT_EQ(pxMovement->GetStandardLinkTraverser().GetMovement(), pxMovement);
    EXPECT_EQ(pxMovement->GetGS2LinkTraverser().GetKind(), Vesk_LinkTraverser::KIND_GS2);
    EXPECT_EQ(pxMovement->GetStandardLinkTraverser().GetKind(), Vesk_LinkTraverser::KIND_STANDARD);

    // A traverser put before the standard one is asked before it; one after a traverser that is
    // not registered goes last.
    Vesk_LinkTraverser_Standard xBefore, xLast, xStranger;
    // After these two inserts the asking order is game scene, xBefore, standard, xLast. xStranger
    // is never registered itself, hence four traversers and not five.
    pxMovement->InsertLinkTraverserBefore(&pxMovement->GetStandardLinkTraverser(), &xBefore);
    pxMovement->InsertLinkTraverserAfter(&xStranger, &xLast);
    EXPECT_EQ(pxMovement->GetNumLinkTraversers(), 4u);
    InstallLine();
    // The game-scene traverser is asked first but does not take this plain link, so the walk ends
    // up with xBefore, the second in the order.
    UseRoute(*pxMovement, {0, 1, 2, 3});
    ASSERT_TRUE(pxMovement->StartTraversingRoute());
    EXPECT_EQ(pxMovement->GetCurrentLinkTraverser(), &xBefore);
    EXPECT_EQ(xLast.GetMovement(), pxMovement);
    // The walk is stopped before its traverser is removed, and both extra traversers are removed
    // because they are locals: the movement refers to them by address and would otherwise outlive
    // them.
    pxMovement->StopTraversingRoute();
    pxMovement->RemoveLinkTraverser(&xBefore);
    pxMovement->RemoveLinkTraverser(&xLast);
    EXPECT_EQ(pxMovement->GetNumLinkTraversers(), 2u);
}

TEST_F(MovementSearchTest, SynchronousSearchesFindReleaseAndFailCleanly)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);

    // Unreachable: false, idle, nothing kept, every functor back.
    EXPECT_FALSE(pxMovement->FindPathTo(Kelto_Vector_3(40.0f, 0.0f, 0.0f)));
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_EQ(pxMovement->GetRawRoute().GetCount(), 0u);
    EXPECT_EQ(pxMovement->GetRefinedRoute().GetCount(), 0u);
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), nullptr);
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumSearchFunctors(), 0u);
    // The refiner's kind 510 is asked for even though this search finds nothing, so a failed
    // search has two functors to give back, not one.
    EXPECT_EQ(m_pxMoverBrain->m_auAskedTypes, (std::vector<u32>{10, 510}));

    // Reachable: the route over the line's waypoints, its first point current, still idle.
    EXPECT_TRUE(pxMovement->FindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f)));
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    std::vector<u16> ausWaypoints = Waypoints(pxMovement->GetRawRoute());
    // Six points for four waypoints: the start and the target positions are points of their own,
    // tagged with waypoints 0 and 3, around the line's 0, 1, 2, 3.
    EXPECT_EQ(ausWaypoints, (std::vector<u16>{0, 0, 1, 2, 3, 3}));
    EXPECT_GE(pxMovement->GetRefinedRoute().GetCount(), 2u);
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxMovement->GetRefinedRoute().GetHead());
    // The route is stamped with the navigation change counter of the moment it was found. A walk
    // later compares the two to notice that connections have changed since.
    EXPECT_EQ(pxMovement->GetRouteChangeCount(),
              static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter()));
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
    EXPECT_NEAR(pxMovement->GetPathLength(), 12.0f, 1e-3f);
    // Equal to the path length because the current point is still the head; no part of the route
    // has been walked.
    EXPECT_NEAR(pxMovement->GetDistanceToPathEnd(), 12.0f, 1e-3f);

    // A refinement that fails leaves the refined route equal to the raw one, though the refiner
    // had cut it.
    MoveScriptedRefine xRefine;
    // Script makes the brain hand out this very object for the next request of kind 510. With its
    // default settings it shortens the refined route and then reports failure.
    m_pxMoverBrain->Script(510, &xRefine);
    EXPECT_TRUE(pxMovement->FindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f)));
    EXPECT_EQ(xRefine.GetStatus(), STATUS_FAILED);
    // The synchronous path copies the raw route over the refined one again after a failure. An
    // asynchronous refinement that fails behaves differently and keeps the shortened route.
    EXPECT_EQ(Positions(pxMovement->GetRefinedRoute()).size(), Positions(pxMovement->GetRawRoute()).size());
    EXPECT_EQ(Waypoints(pxMovement->GetRefinedRoute()), Waypoints(pxMovement->GetRawRoute()));
    // The refiner is the last functor given back, and a scripted one is returned to the brain just
    // like one the brain made itself.
    EXPECT_EQ(m_pxMoverBrain->m_axReleased.back(), &xRefine);
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);

    // Away from a point: search kind 51, refined by 510.
    m_pxMoverBrain->m_auAskedTypes.clear();
    EXPECT_TRUE(pxMovement->FindPathAwayFrom(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 6.0f));
    EXPECT_EQ(m_pxMoverBrain->m_auAskedTypes, (std::vector<u32>{51, 510}));
    ASSERT_NE(pxMovement->GetRawRoute().GetTail(), nullptr);
    // The search started from the origin with a distance of 6, so the last point has to lie beyond
    // x = 6 on this line.
    EXPECT_GT(pxMovement->GetRawRoute().GetTail()->GetValue().m_xPosition.x, 6.0f);
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
}

TEST_F(MovementSearchTest, MissingFunctorsFailTheSearchOrSkipTheRefinement)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);

    // The brain now answers requests for kind 10 with nothing, which stands for a brain without
    // that functor.
    m_pxMoverBrain->m_xRefused = {10};
    EXPECT_FALSE(pxMovement->FindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f)));
    EXPECT_EQ(pxMovement->AsynchFindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f)), STATUS_FAILED);
    EXPECT_EQ(pxMovement->GetSearchStatus(), STATUS_FAILED);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    // One 10 from the synchronous call and one from the asynchronous call. No 510 appears: without
    // a search functor the find gives up before asking for a refiner.
    EXPECT_EQ(m_pxMoverBrain->m_auAskedTypes, (std::vector<u32>{10, 10}));
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);

    // The assignment replaces the whole set, so kind 10 is available again and just the refiner is
    // missing.
    m_pxMoverBrain->m_xRefused = {510};
    EXPECT_TRUE(pxMovement->FindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f)));
    // A missing refiner is not a failure: the refined route becomes a copy of the raw one, so a
    // walk still has a route to follow.
    EXPECT_EQ(Waypoints(pxMovement->GetRefinedRoute()), Waypoints(pxMovement->GetRawRoute()));
    EXPECT_EQ(Positions(pxMovement->GetRefinedRoute()).back().x, Positions(pxMovement->GetRawRoute()).back().x);
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
}

TEST_F(MovementSearchTest, ThePathFindModifierChoosesTheKindsAndUnknownOnesFallBack)
{
    InstallLine();
    Vesk_Behaviour* pxModifier = m_pxMoverBrain->CreateBehaviour(811);
    ASSERT_NE(pxModifier, nullptr);
    // The modifier goes on referring to these parameters after HandleParams: the loop below
    // changes the fields without handing them over again and the new kinds take effect. They must
    // therefore live longer than the modifier's use of them.
    Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
    pxModifier->HandleParams(&xParams);
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    // The movement picks up the modifier through its parent, so it has to be a child of it before
    // a find is started.
    pxModifier->AddChild(pxMovement);

    // The first row gets the kinds it names. In the second, 777 is refused and 10 is asked
    // instead, then 778 is refused and 510 is asked, giving {777, 10, 778, 510}. Search and
    // refinement fall back independently, and the find still succeeds.
    struct Case
    {
        s32 iSearch;
        s32 iRefine;
        std::vector<u32> auAsked;
    } axCases[] = {
        {11, 511, {11, 511}},
        {777, 778, {777, 10, 778, 510}},
    };
    for (const Case& xCase : axCases)
    {
        xParams.m_iSearchFunctorType = xCase.iSearch;
        xParams.m_iRefineFunctorType = xCase.iRefine;
        // Refusing both numbers in each round is harmless to the first row, which asks for
        // neither.
        m_pxMoverBrain->m_xRefused = {777, 778};
        m_pxMoverBrain->m_auAskedTypes.clear();
        EXPECT_TRUE(pxMovement->FindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f))) << xCase.iSearch;
        EXPECT_EQ(m_pxMoverBrain->m_auAskedTypes, xCase.auAsked) << xCase.iSearch;
        EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
    }
    // The movement is detached before the modifier is destroyed, so it is not left with a parent
    // that no longer exists.
    pxModifier->RemoveChild(pxMovement);
    m_pxMoverBrain->DestroyBehaviour(pxModifier);
}

TEST_F(MovementSearchTest, ThePathFindModifiersSettingsConfigureItsOwnKindOfSearchForTheMover)
{
    InstallLine();
    Vesk_Behaviour* pxModifier = m_pxMoverBrain->CreateBehaviour(811);
    ASSERT_NE(pxModifier, nullptr);
    Vesk_BehaviourParams_BTD_ModifyPathFind xParams(811, 811);
    pxModifier->HandleParams(&xParams);
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    pxModifier->AddChild(pxMovement);
    xParams.SetTestParams(new Kelto_Navigation::FunctorParams(1000));

    // Both rows name kind 12. What differs is whether the brain supplies it, which separates
    // settings that reach their own kind from settings that must be withheld from the fallback.
    struct Case
    {
        s32 iSearch;
        bool bRefused;
        bool bConfigured;
    } axCases[] = {
        {12, false, true},
        // The fallback kind 10 is not the kind the settings were written for.
        {12, true, false},
    };
    for (const Case& xCase : axCases)
    {
        MoveScriptedSearch xSearch;
        xSearch.m_axRoute = {MovePoint(0, 0, 0, 0), MovePoint(4, 0, 0, 1)};
        xParams.m_iSearchFunctorType = xCase.iSearch;
        m_pxMoverBrain->m_xRefused.clear();
        if (xCase.bRefused)
        {
            // With 12 refused, the recording search is scripted as kind 10 instead. It is then the
            // functor that actually runs, and its empty list proves that the fallback was given no
            // settings.
            m_pxMoverBrain->m_xRefused = {static_cast<u32>(xCase.iSearch)};
            m_pxMoverBrain->Script(10, &xSearch);
        }
        else
            m_pxMoverBrain->Script(static_cast<u32>(xCase.iSearch), &xSearch);
        EXPECT_TRUE(pxMovement->FindPathTo(Kelto_Vector_3(4.0f, 0.0f, 0.0f))) << xCase.bRefused;
        if (xCase.bConfigured)
        {
            // The settings are read on behalf of the movement, the behaviour that will walk the
            // route, and not on behalf of the modifier that holds them.
            EXPECT_EQ(xSearch.m_apxReadBehaviours, std::vector<Vesk_Behaviour*>{pxMovement});
            EXPECT_EQ(xSearch.m_apxReadParams,
                      std::vector<const Kelto_Navigation::FunctorParams*>{xParams.m_pxTestParams});
        }
        else
            EXPECT_TRUE(xSearch.m_apxReadParams.empty());
        // The scripted search lives for one round of the loop, so the brain must have it back
        // before the round ends.
        EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
    }
    // Without settings nothing is read.
    xParams.SetTestParams(nullptr);
    MoveScriptedSearch xPlain;
    xPlain.m_axRoute = {MovePoint(0, 0, 0, 0), MovePoint(4, 0, 0, 1)};
    xParams.m_iSearchFunctorType = 12;
    m_pxMoverBrain->m_xRefused.clear();
    m_pxMoverBrain->Script(12, &xPlain);
    EXPECT_TRUE(pxMovement->FindPathTo(Kelto_Vector_3(4.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(xPlain.m_apxReadParams.empty());
    pxModifier->RemoveChild(pxMovement);
    m_pxMoverBrain->DestroyBehaviour(pxModifier);
}

TEST_F(MovementSearchTest, AsynchronousSearchesPassTheirStatesAndKeepWhatALateRefinerLeft)
{
    InstallLine();
    RecordingMovement* pxMovement = MakeRecordingMovement();
    ASSERT_NE(pxMovement, nullptr);

    // A search that ends in its first steps goes on to refine and back to idle inside the call.
    EXPECT_EQ(pxMovement->AsynchFindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f)), STATUS_COMPLETE);
    // The numbers are states: 0 idle, 1 finding, 2 refining, 0 idle again. The leading 0 is
    // recorded as the new search begins, before the state turns to finding.
    EXPECT_EQ(pxMovement->m_aiStates, (std::vector<s32>{0, 1, 2, 0}));
    EXPECT_EQ(pxMovement->m_uRoutesReady, 1u);
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxMovement->GetRefinedRoute().GetHead());
    EXPECT_GE(pxMovement->GetRefinedRoute().GetCount(), 2u);
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumRegisteredSearches(), 0u);

    // A search of many steps is polled each frame; its refinement fails on its third step and the
    // route stays as the refiner left it (one point shorter).
    MoveScriptedSearch xSearch;
    xSearch.m_uStepsToFinish = 2;
    xSearch.m_axRoute = {MovePoint(0, 0, 0, 0), MovePoint(4, 0, 0, 1), MovePoint(8, 0, 0, 2)};
    MoveScriptedRefine xRefine;
    xRefine.m_uStepsToFinish = 3;
    xRefine.m_uFinalStatus = STATUS_FAILED;
    m_pxMoverBrain->Script(10, &xSearch);
    m_pxMoverBrain->Script(510, &xRefine);
    pxMovement->m_aiStates.clear();
    EXPECT_EQ(pxMovement->AsynchFindPathTo(Kelto_Vector_3(8.0f, 0.0f, 0.0f)), STATUS_WORKING);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::FINDING_ROUTE);
    // The system's update runs the registered functors, and the movement's own update then sees
    // their status and moves to the next state. The limit of four frames turns a search that never
    // ends into a failed check instead of a hang.
    for (int i = 0; i < 4 && pxMovement->GetMovementState() != Vesk_Behaviour_Movement::IDLE; ++i)
    {
        Kelto_AI_Navigation_System::Update();
        pxMovement->PerFrameUpdate(0.1f);
    }
    EXPECT_EQ(pxMovement->m_aiStates, (std::vector<s32>{0, 1, 2, 0}));
    // The status is that of the last functor to run. The search itself succeeded, as the full raw
    // route shows, so a caller cannot take this value alone to mean that there is no route.
    EXPECT_EQ(pxMovement->GetSearchStatus(), STATUS_FAILED);
    EXPECT_EQ(Waypoints(pxMovement->GetRawRoute()), (std::vector<u16>{0, 1, 2}));
    // The refiner had dropped waypoint 2 before it failed. Unlike the synchronous find, nothing
    // copies the raw route back over it.
    EXPECT_EQ(Waypoints(pxMovement->GetRefinedRoute()), (std::vector<u16>{0, 1}));
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxMovement->GetRefinedRoute().GetHead());
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
    EXPECT_EQ(Kelto_AI_Navigation_System::GetInstance()->GetNumRegisteredRefines(), 0u);
}

TEST_F(MovementSearchTest, AFindDuringTheCallersWorkingSearchIsRefusedButTheBrainsIsReplaced)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance();

    MoveScriptedSearch xCallers;
    // Enough steps to keep this search working through the whole table of refused calls.
    xCallers.m_uStepsToFinish = 1000;
    EXPECT_EQ(pxMovement->AsynchFindPath(&xCallers, nullptr), STATUS_WORKING);
    // Each way of starting a search, paired with the method name expected in its report. The
    // asynchronous calls return a status, so comparing it with STATUS_FAILED brings them to the
    // same bool: false means refused.
    struct Case
    {
        const char* szReport;
        std::function<bool()> fnFind;
    } axCases[] = {
        {"FindPathTo", [&] { return pxMovement->FindPathTo(Kelto_Vector_3(12, 0, 0)); }},
        {"FindPathAwayFrom", [&] { return pxMovement->FindPathAwayFrom(Kelto_Vector_3(0, 0, 0), 5.0f); }},
        {"FindPath", [&] { return pxMovement->FindPath(&xCallers, nullptr); }},
        {"AsynchFindPathTo", [&] { return pxMovement->AsynchFindPathTo(Kelto_Vector_3(12, 0, 0)) != STATUS_FAILED; }},
        {"AsynchFindPathAwayFrom",
         [&] { return pxMovement->AsynchFindPathAwayFrom(Kelto_Vector_3(0, 0, 0), 5.0f) != STATUS_FAILED; }},
        {"AsynchFindPath", [&] { return pxMovement->AsynchFindPath(&xCallers, nullptr) != STATUS_FAILED; }},
    };
    for (const Case& xCase : axCases)
    {
        // A new capture for each row, so a report from an earlier call cannot satisfy this row's
        // check.
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(xCase.fnFind()) << xCase.szReport;
        EXPECT_TRUE(xReports.Has(std::string("Vesk_Behaviour_Movement::") + xCase.szReport + " - search still in progress"))
            << xReports.Text();
        EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::FINDING_ROUTE);
        EXPECT_EQ(pxMovement->GetSearchFunctor(), &xCallers);
        EXPECT_TRUE(pxNavigation->IsSearchRegistered(&xCallers));
    }
    // The refusals come before the brain is asked for a functor, so there is nothing to give back
    // on that path.
    EXPECT_EQ(m_pxMoverBrain->m_auAskedTypes.size(), 0u);
    pxMovement->AsynchStopWork();
    EXPECT_FALSE(pxNavigation->IsSearchRegistered(&xCallers));
    EXPECT_EQ(pxMovement->GetSearchFunctor(), nullptr);

    // The brain's own running search is stopped, given back and replaced by the new one.
    pxMovement->SetState(Vesk_Behaviour_Movement::IDLE);
    MoveScriptedSearch xBrains;
    xBrains.m_uStepsToFinish = 1000;
    // The scripted functor is used for one request. The second find therefore gets an ordinary
    // kind 10 functor, which is why it returns STATUS_COMPLETE while the first returned
    // STATUS_WORKING.
    m_pxMoverBrain->Script(10, &xBrains);
    EXPECT_EQ(pxMovement->AsynchFindPathTo(Kelto_Vector_3(12, 0, 0)), STATUS_WORKING);
    EXPECT_TRUE(pxNavigation->IsSearchRegistered(&xBrains));
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(pxMovement->AsynchFindPathTo(Kelto_Vector_3(12, 0, 0)), STATUS_COMPLETE);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_FALSE(pxNavigation->IsSearchRegistered(&xBrains));
    // Being unregistered is not enough: the interrupted functor must also be returned to the brain
    // that supplied it, or it would stay counted in m_uOut.
    EXPECT_NE(std::find(m_pxMoverBrain->m_axReleased.begin(), m_pxMoverBrain->m_axReleased.end(), &xBrains),
              m_pxMoverBrain->m_axReleased.end());
    EXPECT_EQ(m_pxMoverBrain->m_uOut, 0);
    EXPECT_EQ(Waypoints(pxMovement->GetRawRoute()).back(), 3u);
}

TEST_F(MovementSearchTest, TheCallersFunctorsWriteTheRoutesAndStayTheCallers)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    MoveScriptedSearch xSearch;
    xSearch.m_axRoute = {MovePoint(0, 0, 0, 0), MovePoint(4, 0, 0, 1), MovePoint(8, 0, 0, 2)};
    MoveScriptedRefine xRefine;
    xRefine.m_uFinalStatus = STATUS_COMPLETE;
    EXPECT_TRUE(pxMovement->FindPath(&xSearch, &xRefine));
    EXPECT_EQ(Waypoints(pxMovement->GetRawRoute()), (std::vector<u16>{0, 1, 2}));
    // The scripted refiner drops the last point, and as it reports success here, the shortened
    // route is the proper result.
    EXPECT_EQ(Waypoints(pxMovement->GetRefinedRoute()), (std::vector<u16>{0, 1}));
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxMovement->GetRefinedRoute().GetHead());

    MoveScriptedSearch xLater;
    xLater.m_uStepsToFinish = 3;
    xLater.m_axRoute = {MovePoint(4, 0, 0, 1), MovePoint(8, 0, 0, 2), MovePoint(12, 0, 0, 3)};
    // With no refiner passed, the refined route ends up equal to the raw one, waypoints {1, 2, 3},
    // and replaces what the previous find left.
    EXPECT_EQ(pxMovement->AsynchFindPath(&xLater, nullptr), STATUS_WORKING);
    for (int i = 0; i < 4 && pxMovement->GetMovementState() != Vesk_Behaviour_Movement::IDLE; ++i)
    {
        Kelto_AI_Navigation_System::Update();
        pxMovement->PerFrameUpdate(0.1f);
    }
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_EQ(pxMovement->GetSearchStatus(), STATUS_COMPLETE);
    EXPECT_EQ(Waypoints(pxMovement->GetRefinedRoute()), (std::vector<u16>{1, 2, 3}));
    // The brain neither supplied these functors nor gets them released to it; they remain the
    // caller's throughout, and the caller has to keep them alive until the search ends.
    EXPECT_TRUE(m_pxMoverBrain->m_axReleased.empty());
    EXPECT_TRUE(m_pxMoverBrain->m_auAskedTypes.empty());
}

// ---------------------------------------------------------------------------
// Walking

TEST_F(MovementSearchTest, AWalkStartsOnlyFromIdleAndFailsAtOnceWithoutATraverser)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    MoveScriptedSearch xWorking;
    xWorking.m_uStepsToFinish = 1000;
    EXPECT_EQ(pxMovement->AsynchFindPath(&xWorking, nullptr), STATUS_WORKING);
    EXPECT_FALSE(pxMovement->StartTraversingRoute());
    pxMovement->AsynchStopWork();
    // The state is set by hand so that the next part starts from idle, the one state in which a
    // walk may begin, without depending on what AsynchStopWork leaves behind.
    pxMovement->SetState(Vesk_Behaviour_Movement::IDLE);

    pxMovement->RemoveLinkTraverser(&pxMovement->GetGS2LinkTraverser());
    pxMovement->RemoveLinkTraverser(&pxMovement->GetStandardLinkTraverser());
    UseRoute(*pxMovement, {0, 1, 2, 3});
    // The return value says that the walk was started, not that it is under way. With no traverser
    // for the first link it has already ended in failure when the call returns, so IsFinished and
    // HasFailed need to be read as well.
    EXPECT_TRUE(pxMovement->StartTraversingRoute());
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_TRUE(pxMovement->IsFinished());
    EXPECT_TRUE(pxMovement->HasFailed());
    // The walking mode was pushed and popped again.
    EXPECT_EQ(m_xMover.m_iPhysicsType, 2);
    EXPECT_EQ(m_pxMoverBrain->ModeStackSize(), 0u);
    // Both are put back in the order a new movement has, the game-scene traverser first.
    pxMovement->AddLinkTraverser(&pxMovement->GetGS2LinkTraverser());
    pxMovement->AddLinkTraverser(&pxMovement->GetStandardLinkTraverser());
}

TEST_F(MovementSearchTest, ABlockedConnectionOfTheRouteFailsTheWalkAndOneElsewhereDoesNot)
{
    InstallLine();
    // Connection 1 to 2 is part of the route 0, 1, 2, 3, while 1 to 4 branches off it.
    struct Case
    {
        u16 usFrom;
        u16 usTo;
        bool bFails;
    } axCases[] = {{1, 2, true}, {1, 4, false}};
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
        ASSERT_NE(pxMovement, nullptr);
        m_xMover.m_xPosition = Kelto_Vector_3(0, 0, 0);
        ASSERT_TRUE(pxMovement->FindPathTo(Kelto_Vector_3(12.0f, 0.0f, 0.0f)));
        ASSERT_TRUE(pxMovement->StartTraversingRoute());
        // Starting the walk saves the mover's physics type 2 on the brain's mode stack and
        // switches it to 1. Ending the walk restores the 2.
        EXPECT_EQ(m_pxMoverBrain->TopSavedMode(), 2);
        EXPECT_EQ(m_xMover.m_iPhysicsType, 1);
        pxMovement->PerFrameUpdate(0.1f);
        EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::TRAVERSING_ROUTE);

        Kelto_AI_Navigation_System::ChangeConnectionBlockCount(Link(xCase.usFrom, xCase.usTo), true);
        Kelto_AI_Navigation_System::Update();
        // The counter moves in both cases, so a difference is merely the cue to look at the route
        // again. Whether the walk fails depends on the blocked link being one the route uses.
        EXPECT_NE(static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter()),
                  pxMovement->GetRouteChangeCount());
        pxMovement->PerFrameUpdate(0.1f);
        EXPECT_EQ(pxMovement->GetMovementState() == Vesk_Behaviour_Movement::IDLE, xCase.bFails) << xCase.usTo;
        EXPECT_EQ(pxMovement->IsFinished(), xCase.bFails);
        EXPECT_EQ(pxMovement->HasFailed(), xCase.bFails);
        EXPECT_EQ(m_xMover.m_iPhysicsType, xCase.bFails ? 2 : 1);
        // The block is a count held by the navigation system and not by the movement, so each
        // raise is matched by a lowering; otherwise the next case would begin with the link still
        // blocked.
        Kelto_AI_Navigation_System::ChangeConnectionBlockCount(Link(xCase.usFrom, xCase.usTo), false);
        Kelto_AI_Navigation_System::Update();
    }
}

TEST_F(MovementSearchTest, ArrivalWithTheDefaultsIsWithinHalfAMetreAndTheBoxAroundTheLastPoint)
{
    InstallLine();
    // Two limits apply together: 0.2 on x and z, and a distance of half a metre. (0.15, 0.45, 0)
    // is about 0.474 away and passes both. (0.19, 0.49, 0.19) is inside the box but about 0.559
    // away, so it has not arrived.
    struct Case
    {
        Kelto_Vector_3 xOffset;
        bool bArrived;
    } axCases[] = {
        {{0.0f, 0.0f, 0.0f}, true},    {{0.19f, 0.0f, 0.0f}, true},  {{0.21f, 0.0f, 0.0f}, false},
        {{0.0f, 0.0f, -0.19f}, true},  {{0.0f, 0.0f, 0.21f}, false}, {{0.0f, 0.49f, 0.0f}, true},
        {{0.0f, -0.51f, 0.0f}, false}, {{0.15f, 0.45f, 0.0f}, true}, {{0.19f, 0.49f, 0.19f}, false},
    };
    for (const Case& xCase : axCases)
    {
        Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
        ASSERT_NE(pxMovement, nullptr);
        UseRoute(*pxMovement, {0, 1, 2, 3});
        m_xMover.m_xPosition = Kelto_Vector_3(12.0f, 0.0f, 0.0f) + xCase.xOffset;
        // Called directly, without a walk, so the result depends on the position and the route
        // alone.
        pxMovement->CheckArrival();
        EXPECT_EQ(pxMovement->HasArrived(), xCase.bArrived)
            << xCase.xOffset.x << " " << xCase.xOffset.y << " " << xCase.xOffset.z;
    }

    // An owner at the end finishes its walk without failure.
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    UseRoute(*pxMovement, {0, 1, 2, 3});
    m_xMover.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(pxMovement->StartTraversingRoute());
    pxMovement->PerFrameUpdate(0.1f);
    EXPECT_FALSE(pxMovement->IsFinished());
    // 0.1 past the last point at x = 12, which is within the 0.2 tolerance.
    m_xMover.m_xPosition = Kelto_Vector_3(12.1f, 0.0f, 0.0f);
    pxMovement->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_TRUE(pxMovement->IsFinished());
    EXPECT_FALSE(pxMovement->HasFailed());
    // The owner is told to stop when the walk ends.
    ASSERT_FALSE(m_pxMoverBrain->m_axMovements.empty());
    EXPECT_EQ(m_pxMoverBrain->m_axMovements.back().MagnitudeSquared(), 0.0f);
}

TEST_F(MovementSearchTest, LosingTheRouteFinishesTheWalkWithoutFailure)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    UseRoute(*pxMovement, {0, 1, 2, 3});
    ASSERT_TRUE(pxMovement->StartTraversingRoute());
    // A point behind the current one is reported, and taken all the same.
    Kelto_Navigation::PathPointNode* pxHead = pxMovement->GetRefinedRoute().GetHead();
    // Moving two points ahead first makes the head lie behind the current point, which is what
    // triggers the report in the next step.
    pxMovement->SetCurrentPathPoint(pxHead->GetNext()->GetNext());
    {
        Kelto_TestAssertCapture xReports;
        pxMovement->SetCurrentPathPoint(pxHead);
        EXPECT_TRUE(xReports.Has("Vesk_Behaviour_Movement::SetCurrentPathPoint - path point on different path"))
            << xReports.Text();
    }
    EXPECT_EQ(pxMovement->GetCurrentPathPoint(), pxHead);
    // A null current point means there is nothing left to follow. The next frame ends the walk as
    // finished, in contrast to a blocked link, which also sets the failure.
    pxMovement->SetCurrentPathPoint(nullptr);
    pxMovement->PerFrameUpdate(0.1f);
    EXPECT_EQ(pxMovement->GetMovementState(), Vesk_Behaviour_Movement::IDLE);
    EXPECT_TRUE(pxMovement->IsFinished());
    EXPECT_FALSE(pxMovement->HasFailed());
}

// ---------------------------------------------------------------------------
// Saved state

TEST_F(MovementSearchTest, AWalkSavedInVersionFourLoadsWithAFreshTraverserAtItsPointAndNoSecondMode)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    // The raw route gets three points and the refined one four, so a loader that mixed them up
    // would be noticed.
    FillRoute(pxMovement->GetRawRoute(), {0, 1, 2});
    FillRoute(pxMovement->GetRefinedRoute(), {0, 1, 2, 3});
    pxMovement->SetCurrentPathPoint(pxMovement->GetRefinedRoute().GetHead());
    pxMovement->SetArrivalTolerance(0.7f);
    // x = 5 lies between the points at 4 and 8. After one frame the current point is the second
    // one, so the saved index is not simply the default head.
    m_xMover.m_xPosition = Kelto_Vector_3(5.0f, 0.0f, 0.0f);
    ASSERT_TRUE(pxMovement->StartTraversingRoute());
    pxMovement->PerFrameUpdate(0.1f);
    ASSERT_EQ(pxMovement->GetCurrentPathPoint(), pxMovement->GetRefinedRoute().GetHead()->GetNext());
    // Set after the frame update and written straight away, so the stream holds a flag the loaded
    // movement must show.
    pxMovement->SetArrived();
    Kelto_Chunk_Memory_Stream xOut(64, true);
    pxMovement->WriteToChunkStream(xOut);
    ASSERT_EQ(m_pxMoverBrain->ModeStackSize(), 1u);

    Vesk_Behaviour* pxLoaded = m_pxMoverBrain->CreateBehaviour(VESK_BEHAVIOUR_TYPE_MOVEMENT);
    ASSERT_NE(pxLoaded, nullptr);
    Vesk_Behaviour_Movement_Traversal<>& rxLoaded = *static_cast<Vesk_Behaviour_Movement_Traversal<>*>(pxLoaded);
    // The size is the write position, the number of bytes really written, so zero bytes left after
    // loading means that writer and reader agree on the length.
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    ASSERT_TRUE(rxLoaded.ReadFromChunkStream(xIn));
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    EXPECT_EQ(Waypoints(rxLoaded.GetRawRoute()), (std::vector<u16>{0, 1, 2}));
    EXPECT_EQ(Positions(rxLoaded.GetRefinedRoute()).size(), 4u);
    EXPECT_EQ(rxLoaded.GetRefinedRoute().GetHead()->GetValue().m_ucFlags, Kelto_Navigation::PATHPOINT_FLAG_WAYPOINT);
    EXPECT_EQ(rxLoaded.GetCurrentPathPoint(), rxLoaded.GetRefinedRoute().GetHead()->GetNext());
    EXPECT_EQ(rxLoaded.GetMovementState(), Vesk_Behaviour_Movement::TRAVERSING_ROUTE);
    EXPECT_EQ(rxLoaded.GetMovementFlags(), Vesk_Behaviour_Movement::FLAG_ARRIVED);
    EXPECT_FLOAT_EQ(rxLoaded.GetArrivalTolerance(), 0.7f);
    EXPECT_EQ(rxLoaded.GetRouteChangeCount(), pxMovement->GetRouteChangeCount());
    EXPECT_TRUE(rxLoaded.IsActive());
    // The traverser is not part of the saved data. Until DoRefresh picks one, a loaded walk is in
    // the traversing state without a traverser.
    EXPECT_EQ(rxLoaded.GetCurrentLinkTraverser(), nullptr);

    rxLoaded.DoRefresh();
    EXPECT_EQ(rxLoaded.GetCurrentLinkTraverser(), &rxLoaded.GetStandardLinkTraverser());
    EXPECT_EQ(rxLoaded.GetCurrentPathPoint(), rxLoaded.GetRefinedRoute().GetHead()->GetNext());
    // Both movements share this brain, whose stack still holds the mode pushed by the first walk.
    // A second entry would mean that the refresh had started the walk anew, and one stop could
    // then no longer restore the mover.
    EXPECT_EQ(m_pxMoverBrain->ModeStackSize(), 1u);
    // A second refresh keeps the traverser it has.
    rxLoaded.DoRefresh();
    EXPECT_EQ(rxLoaded.GetCurrentLinkTraverser(), &rxLoaded.GetStandardLinkTraverser());
    rxLoaded.StopTraversingRoute();
    m_pxMoverBrain->DestroyBehaviour(pxLoaded);
}

TEST_F(MovementSearchTest, SavedBlocksOfEveryVersionLoadSoundlyOrAreRefused)
{
    InstallLine();
    Vesk_Behaviour_Movement_Traversal<>* pxMovement = MakeMovement();
    ASSERT_NE(pxMovement, nullptr);
    const std::vector<Kelto_Navigation::PathPoint> axTwo = {MovePoint(0, 0, 0, 0), MovePoint(4, 0, 0, 1)};

    // Versions 0 to 3 carry only the base block: the defaults hold, whatever was there before.
    for (u32 uVersion = 0; uVersion < 4; ++uVersion)
    {
        // The movement is given a route and an odd tolerance first, so the defaults checked
        // afterwards can come only from the load itself.
        UseRoute(*pxMovement, {0, 1});
        pxMovement->SetArrivalTolerance(3.0f);
        u32 uLeft = 99;
        EXPECT_TRUE(ReadSavedMovement(*pxMovement, Kelto_TestBytes().U32(uVersion).U32(3).U32(1).Get(), &uLeft));
        EXPECT_EQ(uLeft, 0u);
        ExpectMovementDefaults(*pxMovement);
    }

    // The first two rows show that of the saved flag bits 0x7 just 0x1 survives. In the last row
    // the count 3435973837 times 20 bytes per point is 68719476740, which wraps to 4 in 32 bits; a
    // size check done in 32 bits would accept it.
    struct Case
    {
        const char* szName;
        SavedMovementDesc xSaved;
        bool bRead;
        s32 iState;
        u32 uRefined;
        // Position in the refined route, with -1 for no current point. A bad index or state is
        // repaired and reported while the routes are kept, but a bad route count refuses the
        // block.
        s32 iCurrent;
        u32 uFlags;
        const char* szReport;
    } axCases[] = {
        // Searches are not saved: a finding or refining state loads idle, its routes kept.
        {"finding", {axTwo, axTwo, 1, 1, 0x7}, true, 0, 2, 1, 0x1, nullptr},
        {"refining", {axTwo, axTwo, 0, 2, 0x2}, true, 0, 2, 0, 0x0, nullptr},
        {"no point", {axTwo, axTwo, 0xFFFFFFFFu, 3, 0}, true, 3, 2, -1, 0, nullptr},
        {"point beyond", {axTwo, axTwo, 2, 0, 0}, true, 0, 2, -1, 0, "current path point 2 is beyond the 2 points"},
        {"bad state", {axTwo, axTwo, 0, 9, 0}, true, 0, 2, 0, 0, "invalid state 9"},
        {"raw count too big", {axTwo, axTwo, 0, 0, 0, 0.2f, 0, 1000}, false, 0, 0, -1, 0,
         "raw route count 1000 does not fit the data"},
        {"raw count wraps", {axTwo, axTwo, 0, 0, 0, 0.2f, 0, 0xCCCCCCCD}, false, 0, 0, -1, 0,
         "raw route count 3435973837 does not fit the data"},
    };
    for (const Case& xCase : axCases)
    {
        Kelto_TestAssertCapture xReports;
        // The same movement is loaded over and over, so each row also checks that nothing of the
        // previous one remains.
        EXPECT_EQ(ReadSavedMovement(*pxMovement, SavedMovementBlock(xCase.xSaved)), xCase.bRead) << xCase.szName;
        if (xCase.szReport)
            EXPECT_TRUE(xReports.Has(xCase.szReport)) << xCase.szName << ": " << xReports.Text();
        else
            EXPECT_EQ(xReports.Count(), 0u) << xCase.szName << ": " << xReports.Text();
        EXPECT_EQ(pxMovement->GetMovementState(), xCase.iState) << xCase.szName;
        EXPECT_EQ(pxMovement->GetRefinedRoute().GetCount(), xCase.uRefined) << xCase.szName;
        const Kelto_Navigation::PathPointNode* pxExpected = pxMovement->GetRefinedRoute().GetHead();
        for (s32 i = 0; pxExpected && i < xCase.iCurrent; ++i)
            pxExpected = pxExpected->GetNext();
        EXPECT_EQ(pxMovement->GetCurrentPathPoint(), xCase.iCurrent < 0 ? nullptr : pxExpected) << xCase.szName;
        EXPECT_EQ(pxMovement->GetMovementFlags(), xCase.uFlags) << xCase.szName;
        if (!xCase.bRead)
            ExpectMovementDefaults(*pxMovement);
    }

    // A block cut short after its routes is refused whole.
    {
        SavedMovementDesc xSaved{axTwo, axTwo};
        std::vector<u8> auc = SavedMovementBlock(xSaved);
        // Both routes can still be read in full, yet they must not stay behind: a refused block
        // leaves the defaults, not a half-loaded movement.
        auc.resize(auc.size() - 4);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ReadSavedMovement(*pxMovement, auc));
        EXPECT_TRUE(xReports.Has("saved state cut short")) << xReports.Text();
        ExpectMovementDefaults(*pxMovement);
    }

    // Version 5 is reported and nothing after the version word is read.
    Kelto_TestAssertCapture xReports;
    u32 uLeft = 0;
    EXPECT_FALSE(ReadSavedMovement(*pxMovement, Kelto_TestBytes().U32(5).U32(3).U32(1).Get(), &uLeft));
    EXPECT_TRUE(xReports.Has("Vesk_Behaviour_Movement::ReadFromChunkStream - unhandled chunk version (5)"))
        << xReports.Text();
    // Of the 12 bytes just the 4 of the version word are consumed. The layout after an unknown
    // version cannot be relied on, not even the base block.
    EXPECT_EQ(uLeft, 8u);
}

TEST_F(MovementSearchTest, ASavedBrainResumesItsWalkAfterItsRefresh)
{
    InstallLine();
    Vesk_Behaviour* pxTop = m_pxMoverBrain->PushBehaviourOfType(VESK_BEHAVIOUR_TYPE_MOVEMENT, true);
    ASSERT_NE(pxTop, nullptr);
    Vesk_Behaviour_Movement& rxMovement = *static_cast<Vesk_Behaviour_Movement*>(pxTop);
    UseRoute(rxMovement, {0, 1, 2, 3});
    m_xMover.m_xPosition = Kelto_Vector_3(5.0f, 0.0f, 0.0f);
    ASSERT_TRUE(rxMovement.StartTraversingRoute());
    Kelto_Chunk_Memory_Stream xOut(0, true);
    m_pxMoverBrain->WriteToChunkStream(xOut);

    MoverOwner xLoadOwner;
    // The owner is declared before the brain that points to it, so it is destroyed after it.
    MoverBrain xLoaded(&xLoadOwner);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    xLoaded.ReadFromChunkStream(xIn);
    EXPECT_TRUE(xLoaded.WasSavedStateReadWhole());
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    ASSERT_NE(xLoaded.GetTopBehaviour(), nullptr);
    ASSERT_EQ(xLoaded.GetTopBehaviour()->GetType(), VESK_BEHAVIOUR_TYPE_MOVEMENT);
    // The cast is valid because the type was asserted just above; an ASSERT that fails leaves the
    // test before reaching it.
    Vesk_Behaviour_Movement_Traversal<>& rxLoaded =
        *static_cast<Vesk_Behaviour_Movement_Traversal<>*>(xLoaded.GetTopBehaviour());
    EXPECT_EQ(rxLoaded.GetMovementState(), Vesk_Behaviour_Movement::TRAVERSING_ROUTE);
    // The mode stack comes back with the brain's saved data, so the pushed walking mode is there
    // before the refresh, and the refresh must not add another.
    EXPECT_EQ(xLoaded.ModeStackSize(), 1u);
    xLoaded.Refresh();
    EXPECT_EQ(rxLoaded.GetCurrentLinkTraverser(), &rxLoaded.GetStandardLinkTraverser());
    EXPECT_EQ(rxLoaded.GetCurrentPathPoint(), rxLoaded.GetRefinedRoute().GetHead()->GetNext());
    EXPECT_EQ(xLoaded.ModeStackSize(), 1u);
    // The resumed walk steers the owner it was loaded with.
    xLoadOwner.m_xPosition = Kelto_Vector_3(6.0f, 0.0f, 0.0f);
    rxLoaded.PerFrameUpdate(0.1f);
    EXPECT_EQ(rxLoaded.GetMovementState(), Vesk_Behaviour_Movement::TRAVERSING_ROUTE);
    EXPECT_GT(xLoadOwner.m_uVelocitySets, 0u);
    rxLoaded.StopTraversingRoute();
    // The loaded stack holds a usable entry: stopping the resumed walk pops the mode that was
    // pushed before saving.
    EXPECT_EQ(xLoaded.ModeStackSize(), 0u);
    xLoaded.Shutdown();
    m_pxMoverBrain->PopTopBehaviour();
}
