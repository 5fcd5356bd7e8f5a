/*
 * Finds a route and then walks it. A search fills the raw route, a refiner works on a copy of it,
 * and the walk follows the refined copy while the raw one serves to notice blocked links. The Find
 * calls do both steps at once; the Asynch calls hand functors to the navigation system, and
 * PerFrameUpdate polls them. Either way the behaviour is then idle until StartTraversingRoute,
 * which gives each stretch to the first registered link traverser that accepts it. Pooled functors
 * must go back exactly once, and FLAG_OWNS_FUNCTORS tells whether that is this behaviour's task.
 */
#include "project/vesk/behaviour/behaviourtypes/vesk_behaviour_movement.h"

#include <new>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_astar.h"
#include "kelto/independent/ai/kelto_navigation_refine.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"
#include "kelto/independent/rendering/kelto_font.h"

using Kelto_Navigation::AStarFunctor;
using Kelto_Navigation::NavigationFunctor;
using Kelto_Navigation::PathPointNode;
using Kelto_Navigation::PathRefineFunctor;

namespace
{
// The registered behaviour is this traversal template and not the plain base class. Size and
// builder both use the alias, so they cannot drift apart.
typedef Vesk_Behaviour_Movement_Traversal<> MovementTraversal;

const bool s_bMovementRegistered = Vesk_BT_NodeTypes::Register(
    VESK_BEHAVIOUR_TYPE_MOVEMENT, static_cast<u32>(sizeof(MovementTraversal)),
    [](void* pMemory, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
        return Vesk_Behaviour::BuildHere<MovementTraversal>(pMemory, VESK_BEHAVIOUR_TYPE_MOVEMENT, pxBrain);
    },
    nullptr);

const Vesk_Brain_FacingRequest s_xWalkRequest(0, 1);
} // namespace

// The search status starts as complete, so the first PrepareSearch does not take a new behaviour
// for one with a search running.
Vesk_Behaviour_Movement::Vesk_Behaviour_Movement(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour(uType, pxBrain), m_iState(IDLE), m_pxCurrentPathPoint(nullptr), m_pxCurrentLinkTraverser(nullptr),
      m_pxAStarFunctor(nullptr), m_pxRefineFunctor(nullptr), m_uLastSearchStatus(Kelto_Navigation::STATUS_COMPLETE),
      m_fArrivalTolerance(fDEFAULT_ARRIVAL_TOLERANCE), m_uRouteChangeCount(0), m_uFlags(0)
{
    (void)s_bMovementRegistered;
}

Vesk_Behaviour_Movement::~Vesk_Behaviour_Movement()
{
    // A behaviour torn down in the middle of a search must not leave the navigation system
    // stepping a functor that went back to the pool.
    if (m_pxAStarFunctor || m_pxRefineFunctor)
        AsynchStopWork();
}

bool Vesk_Behaviour_Movement::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BEHAVIOUR_TYPE_MOVEMENT || Vesk_Behaviour::IsBaseOrDerivativeOf(uType);
}

const char* Vesk_Behaviour_Movement::GetStateName(s32 iState)
{
    switch (iState)
    {
    case IDLE: return "IDLE";
    case FINDING_ROUTE: return "FINDING_ROUTE";
    case REFINING_ROUTE: return "REFINING_ROUTE";
    case TRAVERSING_ROUTE: return "TRAVERSING_ROUTE";
    default: return "";
    }
}

// ---------------------------------------------------------------------------
// Functors

void Vesk_Behaviour_Movement::ReleaseFunctor(NavigationFunctor* pxFunctor)
{
    // Null is accepted, so callers can release an optional refiner without testing it.
    if (pxFunctor && GetBrain())
        GetBrain()->ReleasePathSearch(pxFunctor);
}

// The kind is tested before the cast because the number may come from a modifier's params and name
// another sort of functor. A functor of the wrong kind has already gone back to the pool when null
// is returned.
AStarFunctor* Vesk_Behaviour_Movement::TakeSearchFunctor(u32 uType)
{
    NavigationFunctor* pxFunctor = GetBrain() ? GetBrain()->AcquirePathSearch(uType) : nullptr;
    if (pxFunctor && !pxFunctor->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_ASTAR))
    {
        // A kind that makes no route (a waypoint flood, say) cannot feed a walk.
        ReleaseFunctor(pxFunctor);
        return nullptr;
    }
    return static_cast<AStarFunctor*>(pxFunctor);
}

// Null is not an error for the callers here: a route can be walked without being refined.
PathRefineFunctor* Vesk_Behaviour_Movement::TakeRefineFunctor(u32 uType)
{
    NavigationFunctor* pxFunctor = GetBrain() ? GetBrain()->AcquirePathSearch(uType) : nullptr;
    if (pxFunctor && !pxFunctor->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PATH_REFINE))
    {
        ReleaseFunctor(pxFunctor);
        return nullptr;
    }
    return static_cast<PathRefineFunctor*>(pxFunctor);
}

// Gets a search functor, which is required, and a refiner, which is optional, and points both at
// this behaviour's routes. On true the caller has to see that they are released, as RunSearch does
// when told they are owned; on false there is nothing to release.
bool Vesk_Behaviour_Movement::TakeFunctors(bool bFlee, const Kelto_Vector_3& xPosition, f32 fDistance,
                                           AStarFunctor*& rpxSearch, PathRefineFunctor*& rpxRefine)
{
    rpxSearch = nullptr;
    rpxRefine = nullptr;
    Vesk_Brain* pxBrain = GetBrain();
    if (!pxBrain)
        return false;
    // Fleeing does not consult the modifier, so it takes its own search kind and the default
    // refiner.
    const Vesk_BehaviourParams* pxModifierParams = bFlee ? nullptr : pxBrain->FindPathFindModifier(this);
    const Vesk_BehaviourParams_BTD_ModifyPathFind* pxModifier =
        pxModifierParams && pxModifierParams->IsBaseOrDerivativeOf(VESK_BP_TYPE_BTD_MODIFY_PATH_FIND)
            ? static_cast<const Vesk_BehaviourParams_BTD_ModifyPathFind*>(pxModifierParams)
            : nullptr;
    if (pxModifier)
        rpxSearch = TakeSearchFunctor(static_cast<u32>(pxModifier->m_iSearchFunctorType));
    // Noted before the fallback: when the modifier's kind cannot be had, the default search takes
    // its place and must not be given the modifier's test params.
    const bool bModifierSearch = rpxSearch != nullptr;
    if (!rpxSearch)
        rpxSearch = TakeSearchFunctor(bFlee ? uFLEE_SEARCH_TYPE : uDEFAULT_SEARCH_TYPE);
    if (!rpxSearch)
        return false;
    // The brain's parameters go in first, so whatever the modifier's params set afterwards stands.
    rpxSearch->SetTestParams(pxBrain->GetPathSearchParameters());
    rpxSearch->SetArrivalParams(pxBrain->GetPathRefineParameters());
    // The modifier's settings are for its own kind of search, and resolve for the moving behaviour.
    if (bModifierSearch && pxModifier->m_pxTestParams)
        rpxSearch->ReadParams(this, *pxModifier->m_pxTestParams);
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xOwner, 0);
    if (bFlee)
    {
        if (rpxSearch->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_FLEE))
        {
            Kelto_Navigation::FleeFunctor* pxFlee = static_cast<Kelto_Navigation::FleeFunctor*>(rpxSearch);
            pxFlee->SetStartPosition(xOwner);
            pxFlee->SetFleeFrom(xPosition, fDistance);
        }
    }
    else if (rpxSearch->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PATH_FIND))
    {
        // A goal without a waypoint is found out by the search itself.
        (void)static_cast<Kelto_Navigation::PathFindFunctor*>(rpxSearch)->SetStartAndGoal(xOwner, xPosition);
    }
    rpxSearch->SetPath(&m_xRawRoute);

    if (pxModifier)
        rpxRefine = TakeRefineFunctor(static_cast<u32>(pxModifier->m_iRefineFunctorType));
    if (!rpxRefine)
        rpxRefine = TakeRefineFunctor(uDEFAULT_REFINE_TYPE);
    if (rpxRefine)
    {
        rpxRefine->SetTestParams(pxBrain->GetPathSearchParameters());
        rpxRefine->SetArrivalParams(pxBrain->GetPathRefineParameters());
        // The raw route is copied here before the refiner runs, so the refiner changes the copy
        // and IsRouteBlocked still has the raw points.
        rpxRefine->SetPath(&m_xRefinedRoute);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Finding routes

bool Vesk_Behaviour_Movement::PrepareSearch(const char* szOperation)
{
    // A search running on the caller's functors is refused and goes on undisturbed. One on this
    // behaviour's own functors is dropped and replaced.
    if (m_uLastSearchStatus == Kelto_Navigation::STATUS_WORKING && !(m_uFlags & FLAG_OWNS_FUNCTORS))
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_Movement::%s - search still in progress", szOperation);
        return false;
    }
    // Has to precede SetState: it empties the functor pointers, so LeaveState finds nothing to
    // release a second time.
    AsynchStopWork();
    SetFailed(false);
    SetFinished(false);
    m_uFlags &= ~FLAG_ARRIVED;
    SetState(IDLE);
    // Cleared only after SetState, because leaving REFINING_ROUTE makes the head of the refined
    // route current. The current point is then reset as well, as it would refer into an emptied
    // list.
    m_xRawRoute.RemoveAll();
    m_xRefinedRoute.RemoveAll();
    m_pxCurrentPathPoint = nullptr;
    return true;
}

bool Vesk_Behaviour_Movement::RunSearch(AStarFunctor* pxSearch, PathRefineFunctor* pxRefine, bool bOwned,
                                        bool bKeepChangeCount)
{
    const u32 uStatus = pxSearch->Run();
    // Read before the release, after which the functor belongs to the pool again.
    const u32 uChangeCount = pxSearch->GetChangeStamp();
    if (bOwned)
        ReleaseFunctor(pxSearch);
    if (uStatus != Kelto_Navigation::STATUS_COMPLETE)
    {
        if (bOwned)
            ReleaseFunctor(pxRefine);
        // The refined route needs no clearing here: PrepareSearch emptied it and nothing has
        // filled it since.
        m_xRawRoute.RemoveAll();
        return false;
    }
    // The refiner starts from the raw route. With no refiner, or after one that fails halfway and
    // is undone below, the walk still has a whole route.
    m_xRefinedRoute = m_xRawRoute;
    if (pxRefine)
    {
        if (pxRefine->Run() != Kelto_Navigation::STATUS_COMPLETE)
            m_xRefinedRoute = m_xRawRoute;
        if (bOwned)
            ReleaseFunctor(pxRefine);
    }
    // Only FindPathTo asks for this. After the other calls the older count stays, and a mismatch
    // just makes IsRouteBlocked look at the links themselves.
    if (bKeepChangeCount)
        m_uRouteChangeCount = uChangeCount;
    MakeFirstPointCurrent();
    OnRouteReady();
    return true;
}

// On true the route is ready but not yet being walked; StartTraversingRoute begins that. The
// search and the refinement both run to their end inside this call.
bool Vesk_Behaviour_Movement::FindPathTo(const Kelto_Vector_3& xTarget)
{
    if (!PrepareSearch("FindPathTo"))
        return false;
    AStarFunctor* pxSearch = nullptr;
    PathRefineFunctor* pxRefine = nullptr;
    if (!TakeFunctors(false, xTarget, 0.0f, pxSearch, pxRefine))
        return false;
    return RunSearch(pxSearch, pxRefine, true, true);
}

// The facing is not used here, so the result is the same as that of FindPathTo.
bool Vesk_Behaviour_Movement::FindPathToFacing(const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3&)
{
    return FindPathTo(xTarget);
}

bool Vesk_Behaviour_Movement::FindPathAwayFrom(const Kelto_Vector_3& xPosition, f32 fDistance)
{
    if (!PrepareSearch("FindPathAwayFrom"))
        return false;
    AStarFunctor* pxSearch = nullptr;
    PathRefineFunctor* pxRefine = nullptr;
    if (!TakeFunctors(true, xPosition, fDistance, pxSearch, pxRefine))
        return false;
    return RunSearch(pxSearch, pxRefine, true, false);
}

void Vesk_Behaviour_Movement::AttachRoutes(AStarFunctor* pxSearch, PathRefineFunctor* pxRefine)
{
    // The caller's functors write into this behaviour's routes: the walk follows nothing else.
    if (pxSearch)
        pxSearch->SetPath(&m_xRawRoute);
    if (pxRefine)
        pxRefine->SetPath(&m_xRefinedRoute);
}

bool Vesk_Behaviour_Movement::FindPath(AStarFunctor* pxSearch, PathRefineFunctor* pxRefine)
{
    // PrepareSearch is called before the null test, so a call without a search functor still drops
    // the old route and ends a walk.
    if (!PrepareSearch("FindPath") || !pxSearch)
        return false;
    AttachRoutes(pxSearch, pxRefine);
    return RunSearch(pxSearch, pxRefine, false, false);
}

// The pointers and the ownership flag must be set before SetState, because entering FINDING_ROUTE
// may complete the search and the refinement at once and release both functors on the way. The
// status returned can therefore be final already.
u32 Vesk_Behaviour_Movement::StartAsynchSearch(AStarFunctor* pxSearch, PathRefineFunctor* pxRefine, bool bOwned)
{
    m_pxAStarFunctor = pxSearch;
    m_pxRefineFunctor = pxRefine;
    if (bOwned)
        m_uFlags |= FLAG_OWNS_FUNCTORS;
    else
        m_uFlags &= ~FLAG_OWNS_FUNCTORS;
    SetState(FINDING_ROUTE);
    return m_uLastSearchStatus;
}

u32 Vesk_Behaviour_Movement::AsynchFindPathTo(const Kelto_Vector_3& xTarget)
{
    // Returns a failure without writing m_uLastSearchStatus, which still describes the search that
    // is running.
    if (!PrepareSearch("AsynchFindPathTo"))
        return Kelto_Navigation::STATUS_FAILED;
    AStarFunctor* pxSearch = nullptr;
    PathRefineFunctor* pxRefine = nullptr;
    if (!TakeFunctors(false, xTarget, 0.0f, pxSearch, pxRefine))
    {
        m_uLastSearchStatus = Kelto_Navigation::STATUS_FAILED;
        return m_uLastSearchStatus;
    }
    return StartAsynchSearch(pxSearch, pxRefine, true);
}

u32 Vesk_Behaviour_Movement::AsynchFindPathToFacing(const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3&)
{
    return AsynchFindPathTo(xTarget);
}

u32 Vesk_Behaviour_Movement::AsynchFindPathAwayFrom(const Kelto_Vector_3& xPosition, f32 fDistance)
{
    if (!PrepareSearch("AsynchFindPathAwayFrom"))
        return Kelto_Navigation::STATUS_FAILED;
    AStarFunctor* pxSearch = nullptr;
    PathRefineFunctor* pxRefine = nullptr;
    if (!TakeFunctors(true, xPosition, fDistance, pxSearch, pxRefine))
    {
        m_uLastSearchStatus = Kelto_Navigation::STATUS_FAILED;
        return m_uLastSearchStatus;
    }
    return StartAsynchSearch(pxSearch, pxRefine, true);
}

// The caller keeps ownership, so its functors must live until search and refinement have ended or
// been stopped; pointers to them are held meanwhile. A null search functor is turned into a
// failure by EnterState.
u32 Vesk_Behaviour_Movement::AsynchFindPath(AStarFunctor* pxSearch, PathRefineFunctor* pxRefine)
{
    if (!PrepareSearch("AsynchFindPath"))
        return Kelto_Navigation::STATUS_FAILED;
    AttachRoutes(pxSearch, pxRefine);
    return StartAsynchSearch(pxSearch, pxRefine, false);
}

// Withdraws a working functor from the navigation system before it is released, then forgets both
// pointers. It leaves m_iState alone, so a caller that lives on must follow it with a change to
// IDLE, as PrepareSearch and OnStop do.
void Vesk_Behaviour_Movement::AsynchStopWork()
{
    Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance();
    if (m_iState == FINDING_ROUTE)
    {
        KELTO_ASSERT(!m_pxRefineFunctor || m_pxRefineFunctor->GetStatus() != Kelto_Navigation::STATUS_WORKING,
                     "Vesk_Behaviour_Movement::AsynchStopWork - algorithm error");
        if (m_pxAStarFunctor && m_pxAStarFunctor->GetStatus() == Kelto_Navigation::STATUS_WORKING && pxNavigation)
            pxNavigation->AsynchStopSearchingWaypoints(m_pxAStarFunctor);
    }
    else if (m_iState == REFINING_ROUTE)
    {
        // The search functor went when the search ended: only a working one would be wrong.
        KELTO_ASSERT(!m_pxAStarFunctor || m_pxAStarFunctor->GetStatus() != Kelto_Navigation::STATUS_WORKING,
                     "Vesk_Behaviour_Movement::AsynchStopWork - algorithm error");
        if (m_pxRefineFunctor && m_pxRefineFunctor->GetStatus() == Kelto_Navigation::STATUS_WORKING && pxNavigation)
            pxNavigation->AsynchStopRefiningRoute(m_pxRefineFunctor);
    }
    if (m_uFlags & FLAG_OWNS_FUNCTORS)
    {
        ReleaseFunctor(m_pxAStarFunctor);
        ReleaseFunctor(m_pxRefineFunctor);
    }
    m_pxAStarFunctor = nullptr;
    m_pxRefineFunctor = nullptr;
    m_uFlags &= ~FLAG_OWNS_FUNCTORS;
    // Complete stands for nothing running, which is what PrepareSearch tests for.
    m_uLastSearchStatus = Kelto_Navigation::STATUS_COMPLETE;
}

// ---------------------------------------------------------------------------
// States

void Vesk_Behaviour_Movement::SetState(s32 iState)
{
    // LeaveState needs the old state still in m_iState and is told the new one. EnterState may
    // call SetState again, so nothing may follow it: the nested change has the last word.
    LeaveState(iState);
    m_iState = iState;
    EnterState();
}

void Vesk_Behaviour_Movement::LeaveState(s32 iNewState)
{
    Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance();
    switch (m_iState)
    {
    case FINDING_ROUTE:
        // A search still registered would be stepped after its functor went back.
        if (m_pxAStarFunctor && m_pxAStarFunctor->GetStatus() == Kelto_Navigation::STATUS_WORKING && pxNavigation)
            pxNavigation->AsynchStopSearchingWaypoints(m_pxAStarFunctor);
        if (m_uFlags & FLAG_OWNS_FUNCTORS)
            ReleaseFunctor(m_pxAStarFunctor);
        m_pxAStarFunctor = nullptr;
        // On the way to REFINING_ROUTE the refiner is still needed, and so is the flag that
        // decides its release. Going to IDLE gives up both.
        if (iNewState == IDLE)
        {
            if (m_uFlags & FLAG_OWNS_FUNCTORS)
                ReleaseFunctor(m_pxRefineFunctor);
            m_pxRefineFunctor = nullptr;
            m_uFlags &= ~FLAG_OWNS_FUNCTORS;
        }
        break;
    case REFINING_ROUTE:
        if (m_pxRefineFunctor && m_pxRefineFunctor->GetStatus() == Kelto_Navigation::STATUS_WORKING && pxNavigation)
            pxNavigation->AsynchStopRefiningRoute(m_pxRefineFunctor);
        if (m_uFlags & FLAG_OWNS_FUNCTORS)
            ReleaseFunctor(m_pxRefineFunctor);
        m_pxRefineFunctor = nullptr;
        m_uFlags &= ~FLAG_OWNS_FUNCTORS;
        // Leaving the refinement is what makes the route current. A search without a refiner
        // passes through this state too, so asynchronous routes end in the same two calls as
        // RunSearch.
        MakeFirstPointCurrent();
        OnRouteReady();
        break;
    case TRAVERSING_ROUTE:
        DropLinkTraverser();
        if (Vesk_Brain* pxBrain = GetBrain())
        {
            // Without this the actor could drift on at the speed the last traverser set. The pop
            // below undoes the push made on entering the state.
            pxBrain->SetMovementVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f), s_xWalkRequest);
            pxBrain->PopPhysicsType();
        }
        break;
    default: break;
    }
}

void Vesk_Behaviour_Movement::EnterState()
{
    Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance();
    switch (m_iState)
    {
    case FINDING_ROUTE:
    {
        if (!m_pxAStarFunctor || !pxNavigation)
        {
            m_uLastSearchStatus = Kelto_Navigation::STATUS_FAILED;
            SetState(IDLE);
            return;
        }
        m_uLastSearchStatus = pxNavigation->AsynchSearchWaypoints(m_pxAStarFunctor);
        // Kept with the route so that IsRouteBlocked can tell whether the navigation data has
        // changed since the search.
        m_uRouteChangeCount = m_pxAStarFunctor->GetChangeStamp();
        if (m_uLastSearchStatus == Kelto_Navigation::STATUS_FAILED)
        {
            m_xRawRoute.RemoveAll();
            SetState(IDLE);
        }
        else if (m_uLastSearchStatus == Kelto_Navigation::STATUS_COMPLETE)
            SetState(REFINING_ROUTE);
        return;
    }
    case REFINING_ROUTE:
    {
        m_xRefinedRoute = m_xRawRoute;
        // With no refiner the copy made above is the final route, and the status stays as the
        // search left it.
        if (!m_pxRefineFunctor || !pxNavigation)
        {
            SetState(IDLE);
            return;
        }
        const u32 uStatus = pxNavigation->AsynchRefineRoute(m_pxRefineFunctor);
        if (uStatus == Kelto_Navigation::STATUS_WORKING)
        {
            m_uLastSearchStatus = uStatus;
            return;
        }
        // A refinement that fails at once leaves the found route to walk: not an error.
        if (uStatus == Kelto_Navigation::STATUS_FAILED)
            m_xRefinedRoute = m_xRawRoute;
        m_uLastSearchStatus = Kelto_Navigation::STATUS_COMPLETE;
        SetState(IDLE);
        return;
    }
    case TRAVERSING_ROUTE:
        // The push must come before the first traverser starts. If none accepts the route, the
        // walk ends inside that call and LeaveState pops the mode again.
        if (Vesk_Brain* pxBrain = GetBrain())
            pxBrain->PushPhysicsType(iWALKING_MODE);
        StartFirstLinkTraverser();
        return;
    default: return;
    }
}

// Works only from IDLE. True means that the walk was begun, not that it is still going: when no
// traverser can start, it has already ended as failed by the time this returns.
bool Vesk_Behaviour_Movement::StartTraversingRoute()
{
    if (m_iState != IDLE)
        return false;
    SetState(TRAVERSING_ROUTE);
    return true;
}

// Returns true in every state; a search in progress is not touched.
bool Vesk_Behaviour_Movement::StopTraversingRoute()
{
    if (m_iState == TRAVERSING_ROUTE)
        SetState(IDLE);
    return true;
}

// Work is withdrawn and the walk ended while their fields still hold, and only then are marks,
// routes and flags cleared. SetState(IDLE) is still needed after a stopped search, since
// AsynchStopWork does not change the state.
bool Vesk_Behaviour_Movement::OnStop()
{
    AsynchStopWork();
    StopTraversingRoute();
    SetFailed(false);
    SetFinished(false);
    SetState(IDLE);
    m_xRawRoute.RemoveAll();
    m_xRefinedRoute.RemoveAll();
    m_pxCurrentPathPoint = nullptr;
    m_iState = IDLE;
    m_uFlags = 0;
    return Vesk_Behaviour::OnStop();
}

void Vesk_Behaviour_Movement::OnRefresh()
{
    Vesk_Behaviour::OnRefresh();
    // Only a walk read from a save lacks its traverser; its brain mode was saved with the brain.
    if (m_iState == TRAVERSING_ROUTE && !m_pxCurrentLinkTraverser)
        StartFirstLinkTraverser();
}

// A traverser that cannot be broken off holds up an interruption even when the base class would
// allow it.
bool Vesk_Behaviour_Movement::CanBeInterrupted()
{
    return Vesk_Behaviour::CanBeInterrupted() && (!m_pxCurrentLinkTraverser || m_pxCurrentLinkTraverser->IsInterruptible());
}

// ---------------------------------------------------------------------------
// Per frame

void Vesk_Behaviour_Movement::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour::PerFrameUpdate(fSeconds);
    switch (m_iState)
    {
    case IDLE: break;
    case FINDING_ROUTE:
        if (!m_pxAStarFunctor)
        {
            m_uLastSearchStatus = Kelto_Navigation::STATUS_FAILED;
            SetState(IDLE);
            break;
        }
        // The functor is only polled here. A completed search goes on to REFINING_ROUTE in the
        // same frame, and may even reach IDLE there if the refinement ends at once.
        m_uLastSearchStatus = m_pxAStarFunctor->GetStatus();
        if (m_uLastSearchStatus == Kelto_Navigation::STATUS_COMPLETE)
            SetState(REFINING_ROUTE);
        else if (m_uLastSearchStatus == Kelto_Navigation::STATUS_FAILED)
        {
            m_xRawRoute.RemoveAll();
            SetState(IDLE);
        }
        break;
    case REFINING_ROUTE:
        if (!m_pxRefineFunctor)
        {
            SetState(IDLE);
            break;
        }
        // A refinement that fails later leaves the route as the refiner left it.
        m_uLastSearchStatus = m_pxRefineFunctor->GetStatus();
        // Leaving the state releases an owned refiner and makes the first point current.
        if (m_uLastSearchStatus != Kelto_Navigation::STATUS_WORKING)
            SetState(IDLE);
        break;
    case TRAVERSING_ROUTE: UpdateTraversal(fSeconds); break;
    default:
        KELTO_ASSERTF(false, "PerFrameUpdate() - invalid state %u", static_cast<u32>(m_iState));
        SetState(IDLE);
        break;
    }
}

// A failed walk is marked finished as well, so callers must look at the failed mark to tell the
// two ends apart. The change to IDLE stops the traverser and restores the physics mode.
void Vesk_Behaviour_Movement::EndWalk(bool bFailed)
{
    if (bFailed)
        SetFailed(true);
    SetFinished(true);
    SetState(IDLE);
}

// Runs in a fixed order: blocked links, the current traverser, arrival, then the choice of a
// traverser for what follows. After each EndWalk it must return at once, because the traverser has
// been dropped and the state is no longer TRAVERSING_ROUTE.
void Vesk_Behaviour_Movement::UpdateTraversal(f32 fSeconds)
{
    // Advancing past the last point leaves the current point null, so this is a normal end and not
    // a failure.
    if (!m_pxCurrentPathPoint || m_xRefinedRoute.GetCount() == 0)
    {
        EndWalk(false);
        return;
    }
    if (IsRouteBlocked())
    {
        EndWalk(true);
        return;
    }
    if (m_pxCurrentLinkTraverser)
    {
        m_pxCurrentLinkTraverser->Update(fSeconds);
        if (m_pxCurrentLinkTraverser->HasFailed() || m_pxCurrentLinkTraverser->IsStuck())
        {
            EndWalk(true);
            return;
        }
        if (m_pxCurrentLinkTraverser->IsLinkDone())
            DropLinkTraverser();
    }
    CheckArrival();
    // Arrival waits for a traverser that cannot be broken off, so the actor is not left halfway
    // through such a stretch.
    if (HasArrived() && (!m_pxCurrentLinkTraverser || m_pxCurrentLinkTraverser->IsInterruptible()))
    {
        EndWalk(false);
        return;
    }
    if (!m_pxCurrentLinkTraverser || m_pxCurrentLinkTraverser->IsInterruptible())
    {
        m_uFlags &= ~FLAG_PATH_POINT_CHANGED;
        Vesk_LinkTraverser* pxFound = FindLinkTraverser();
        // Asked again on each frame in which the current traverser may be interrupted. With A
        // registered before B and B running, B is stopped and A started as soon as A accepts. When
        // the same traverser is found, it runs on without a restart.
        if (pxFound && pxFound != m_pxCurrentLinkTraverser)
        {
            if (m_pxCurrentLinkTraverser && m_pxCurrentLinkTraverser->IsInterruptible())
                DropLinkTraverser();
            if (!m_pxCurrentLinkTraverser)
            {
                m_pxCurrentLinkTraverser = pxFound;
                pxFound->Start();
            }
        }
        if (m_pxCurrentLinkTraverser && m_pxCurrentLinkTraverser->HasFailed())
        {
            EndWalk(true);
            return;
        }
    }
    // Nothing took over the stretch, so the walk cannot go on and fails.
    if (!m_pxCurrentLinkTraverser)
        EndWalk(true);
}

// Called from EnterState and, after a load, from OnRefresh. It may end the walk before it returns,
// so callers do nothing with the traverser afterwards.
void Vesk_Behaviour_Movement::StartFirstLinkTraverser()
{
    m_pxCurrentLinkTraverser = FindLinkTraverser();
    if (m_pxCurrentLinkTraverser)
        m_pxCurrentLinkTraverser->Start();
    if (!m_pxCurrentLinkTraverser || m_pxCurrentLinkTraverser->HasFailed())
        EndWalk(true);
}

// The first one that accepts wins, so the order of the list is the order of preference.
Vesk_LinkTraverser* Vesk_Behaviour_Movement::FindLinkTraverser()
{
    for (Kelto_Collection_LinkedList<Vesk_LinkTraverser*>::Iterator xIt = m_xLinkTraversers.Begin(); xIt.IsValid();
         xIt.Next())
        if ((*xIt.GetData())->CanTraverse())
            return *xIt.GetData();
    return nullptr;
}

void Vesk_Behaviour_Movement::DropLinkTraverser()
{
    Vesk_LinkTraverser* pxTraverser = m_pxCurrentLinkTraverser;
    // Cleared before Stop, so code that Stop runs already sees no current traverser.
    m_pxCurrentLinkTraverser = nullptr;
    if (pxTraverser)
        pxTraverser->Stop();
}

bool Vesk_Behaviour_Movement::IsRouteBlocked()
{
    // A cheap first test: while the counter equals the count kept with the route, the links are
    // not visited.
    if (static_cast<u32>(Kelto_AI_Navigation_System::GetNavigationChangeCounter()) == m_uRouteChangeCount)
        return false;
    // Each pair of neighbours names one link, so a route of 4 points needs at most 3 lookups, and
    // the last point is used only as the end of a pair. Points marked as having no link are passed
    // over.
    for (const PathPointNode* pxPoint = m_xRawRoute.GetHead(); pxPoint && pxPoint->GetNext(); pxPoint = pxPoint->GetNext())
    {
        const Kelto_Navigation::PathPoint& rxPoint = pxPoint->GetValue();
        if (rxPoint.m_ucLinkIndex == Kelto_Navigation::PATHPOINT_NO_LINK)
            continue;
        const Kelto_AI_NavConnection* pxLink =
            Kelto_AI_Navigation_System::FindConnection(rxPoint.m_usWaypointID, pxPoint->GetNext()->GetValue().m_usWaypointID);
        if (pxLink && pxLink->IsBlocked())
            return true;
    }
    return false;
}

void Vesk_Behaviour_Movement::CheckArrival()
{
    // An empty route has nowhere left to go and counts as arrived.
    const PathPointNode* pxLast = m_xRefinedRoute.GetTail();
    if (!pxLast)
    {
        SetArrived();
        return;
    }
    Vesk_Brain* pxBrain = GetBrain();
    if (!pxBrain)
        return;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    pxBrain->GetPosition(xOwner, 0);
    // A local copy, so this behaviour's own tolerance can replace the radius while the brain's
    // parameters stay as they are.
    Kelto_Navigation::ArrivalParams xParams(pxBrain->GetPathRefineParameters());
    xParams.m_fRadius = m_fArrivalTolerance;
    if (Kelto_AI_Navigation_System::IsPointInArrivalVolume(xOwner, pxLast->GetValue().m_xPosition, xParams))
        SetArrived();
}

// ---------------------------------------------------------------------------
// The route

void Vesk_Behaviour_Movement::MakeFirstPointCurrent()
{
    // A new route: the old point, if any, is on no path any more.
    m_pxCurrentPathPoint = nullptr;
    // An empty route has a null head, which UpdateTraversal takes as a finished walk.
    SetCurrentPathPoint(m_xRefinedRoute.GetHead());
}

void Vesk_Behaviour_Movement::SetCurrentPathPoint(PathPointNode* pxPoint)
{
    // Looks forward from the current point only, so a point already passed trips the assert just
    // like one from another path. Null is allowed and means past the end.
    if (m_pxCurrentPathPoint && pxPoint)
    {
        const PathPointNode* pxOn = m_pxCurrentPathPoint;
        while (pxOn && pxOn != pxPoint)
            pxOn = pxOn->GetNext();
        KELTO_ASSERT(pxOn, "Vesk_Behaviour_Movement::SetCurrentPathPoint - path point on different path");
    }
    m_pxCurrentPathPoint = pxPoint;
    m_uFlags |= FLAG_PATH_POINT_CHANGED;
}

// The change is flagged even when there is no point to move to. From the last point the step gives
// null, which ends the walk on the next update.
void Vesk_Behaviour_Movement::AdvanceCurrentPathPoint()
{
    m_uFlags |= FLAG_PATH_POINT_CHANGED;
    if (m_pxCurrentPathPoint)
        m_pxCurrentPathPoint = m_pxCurrentPathPoint->GetNext();
}

// Zero is also returned when there is no current point or no brain, so it does not by itself prove
// arrival.
f32 Vesk_Behaviour_Movement::GetDistanceToPathEnd()
{
    if (!m_pxCurrentPathPoint || !GetBrain())
        return 0.0f;
    Kelto_Vector_3 xOwner(0.0f, 0.0f, 0.0f);
    GetBrain()->GetPosition(xOwner, 0);
    return Kelto_Navigation::GetRemainingPathLength(m_pxCurrentPathPoint, xOwner);
}

// ---------------------------------------------------------------------------
// Traverser registry

void Vesk_Behaviour_Movement::AddLinkTraverser(Vesk_LinkTraverser* pxTraverser)
{
    if (!pxTraverser)
        return;
    // Added at the end, so it is asked after those already registered. Only the pointer is stored,
    // so the traverser must live as long as it is registered.
    m_xLinkTraversers.PushBack(pxTraverser);
    pxTraverser->SetMovement(this);
}

// Gives a traverser precedence over one already registered: with A and B in the list, C placed
// before B makes A, C, B. If the neighbour is null or unknown, the new one goes to the end and is
// asked last.
void Vesk_Behaviour_Movement::InsertLinkTraverserBefore(Vesk_LinkTraverser* pxRegistered, Vesk_LinkTraverser* pxTraverser)
{
    if (!pxTraverser)
        return;
    Kelto_Collection_LinkedList<Vesk_LinkTraverser*>::Iterator xAt = m_xLinkTraversers.FindIterator(pxRegistered);
    if (pxRegistered && xAt.IsValid())
        m_xLinkTraversers.InsertBefore(xAt, pxTraverser);
    else
        m_xLinkTraversers.PushBack(pxTraverser);
    pxTraverser->SetMovement(this);
}

void Vesk_Behaviour_Movement::InsertLinkTraverserAfter(Vesk_LinkTraverser* pxRegistered, Vesk_LinkTraverser* pxTraverser)
{
    if (!pxTraverser)
        return;
    Kelto_Collection_LinkedList<Vesk_LinkTraverser*>::Iterator xAt = m_xLinkTraversers.FindIterator(pxRegistered);
    if (pxRegistered && xAt.IsValid())
    {
        // Placing it before the successor is the same as placing it after the given one.
        xAt.Next();
        m_xLinkTraversers.InsertBefore(xAt, pxTraverser);
    }
    else
        m_xLinkTraversers.PushBack(pxTraverser);
    pxTraverser->SetMovement(this);
}

void Vesk_Behaviour_Movement::RemoveLinkTraverser(Vesk_LinkTraverser* pxTraverser)
{
    // The caller stops a traverser it takes away in the middle of its stretch.
    if (pxTraverser && pxTraverser == m_pxCurrentLinkTraverser)
        m_pxCurrentLinkTraverser = nullptr;
    m_xLinkTraversers.Remove(pxTraverser);
}

// ---------------------------------------------------------------------------
// Saved state

void Vesk_Behaviour_Movement::ResetToDefaults()
{
    // Called before a load fills the fields and again when the load fails, so that a half-read
    // route is not left behind. It does not release functors.
    m_xRawRoute.RemoveAll();
    m_xRefinedRoute.RemoveAll();
    m_pxCurrentPathPoint = nullptr;
    m_iState = IDLE;
    m_uFlags = 0;
    m_fArrivalTolerance = fDEFAULT_ARRIVAL_TOLERANCE;
    m_uRouteChangeCount = 0;
}

// Counts from 0, so the third point gives 2. The result is uNO_PATH_POINT when there is no current
// point or it is not on the refined route.
u32 Vesk_Behaviour_Movement::IndexOfCurrentPoint() const
{
    u32 uIndex = 0;
    for (const PathPointNode* pxPoint = m_xRefinedRoute.GetHead(); pxPoint; pxPoint = pxPoint->GetNext(), ++uIndex)
        if (pxPoint == m_pxCurrentPathPoint)
            return uIndex;
    return uNO_PATH_POINT;
}

// The current point is saved as an index, because a pointer means nothing after a load. The order
// of the fields must match ReadFromChunkStream, and a change to it needs a new chunk version.
void Vesk_Behaviour_Movement::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour::WriteToChunkStream(xStream);
    for (const Kelto_Navigation::Path* pxRoute : {&m_xRawRoute, &m_xRefinedRoute})
    {
        xStream << pxRoute->GetCount();
        for (const PathPointNode* pxPoint = pxRoute->GetHead(); pxPoint; pxPoint = pxPoint->GetNext())
            pxPoint->GetValue().WriteConfigToChunkStream(xStream);
    }
    xStream << IndexOfCurrentPoint();
    xStream << m_iState;
    xStream << m_uFlags;
    xStream << m_fArrivalTolerance;
    xStream << m_uRouteChangeCount;
}

bool Vesk_Behaviour_Movement::ReadRoute(Kelto_Chunk_Stream& xStream, Kelto_Navigation::Path& rxRoute, const char* szName)
{
    u32 uCount = 0;
    // A missing count is replaced by the largest value, which the size check below then refuses
    // with the same message.
    if (xStream.GetBytesLeft() >= sizeof(u32))
        xStream >> uCount;
    else
        uCount = 0xFFFFFFFFu;
    // Checked before any point is made: a damaged count must not fill the path-point pool.
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // Dividing, and not multiplying the count, avoids an overflow with huge counts. If a record
    // took 20 bytes and 50 were left, 50 / 20 gives 2 and a count of 3 would be refused.
    if (uCount > uBytesLeft / uPATH_POINT_RECORD_BYTES)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_Movement::ReadFromChunkStream - %s route count %u does not fit the data",
                      szName, uCount);
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        Kelto_Navigation::PathPoint xPoint;
        xPoint.Reset();
        // Adding a point can fail as well as reading one. The points added so far stay in the
        // route until the caller resets it.
        if (!xPoint.ReadConfigFromChunkStream(xStream) || !rxRoute.AddTail(xPoint))
            return false;
    }
    return true;
}

bool Vesk_Behaviour_Movement::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_Movement", uVersion) ||
        !Vesk_Behaviour::ReadFromChunkStream(xStream))
        return false;
    ResetToDefaults();
    // Older data is accepted but brings no route: the behaviour comes back idle with its defaults.
    if (uVersion < 4)
        return true;
    // The tests run from left to right and stop at the first failure, so the tail is measured only
    // after both routes were read in full.
    if (!ReadRoute(xStream, m_xRawRoute, "raw") || !ReadRoute(xStream, m_xRefinedRoute, "refined") ||
        xStream.GetBytesLeft() < uSAVED_TAIL_BYTES)
    {
        if (xStream.GetBytesLeft() < uSAVED_TAIL_BYTES)
            KELTO_ASSERT(false, "Vesk_Behaviour_Movement::ReadFromChunkStream - saved state cut short");
        ResetToDefaults();
        return false;
    }
    u32 uIndex = uNO_PATH_POINT;
    s32 iState = IDLE;
    xStream >> uIndex;
    xStream >> iState;
    xStream >> m_uFlags;
    xStream >> m_fArrivalTolerance;
    xStream >> m_uRouteChangeCount;
    if (uIndex != uNO_PATH_POINT)
    {
        // A bad index does not fail the load; the routes are kept and the current point stays
        // null.
        if (uIndex >= m_xRefinedRoute.GetCount())
        {
            KELTO_ASSERTF(false,
                          "Vesk_Behaviour_Movement::ReadFromChunkStream - current path point %u is beyond the %u "
                          "points of the route",
                          uIndex, m_xRefinedRoute.GetCount());
        }
        else
        {
            // The index is below the count here, so the steps stay inside the list: index 2 takes
            // two steps from the head.
            PathPointNode* pxPoint = m_xRefinedRoute.GetHead();
            for (u32 u = 0; u < uIndex; ++u)
                pxPoint = pxPoint->GetNext();
            m_pxCurrentPathPoint = pxPoint;
        }
    }
    // An unknown number is replaced before it reaches the switches on m_iState, and the load still
    // succeeds.
    if (iState < IDLE || iState > TRAVERSING_ROUTE)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_Movement::ReadFromChunkStream - invalid state %d", iState);
        iState = IDLE;
    }
    // Searches are not saved.
    m_iState = (iState == FINDING_ROUTE || iState == REFINING_ROUTE) ? IDLE : iState;
    // No functors exist after a load, so a saved ownership flag would describe nothing.
    m_uFlags &= ~(FLAG_OWNS_FUNCTORS | FLAG_PATH_POINT_CHANGED);
    return true;
}

// ---------------------------------------------------------------------------
// Debug display

void Vesk_Behaviour_Movement::DebugRender(Kelto_Vector_2& rxPosition)
{
    Kelto_Font_System::Printf(rxPosition.x, rxPosition.y, 0.5f, GetDebugColour(), 0x1000, "Movement: %s",
                              GetStateName(m_iState));
    rxPosition.y += 0.5f;
    // Draws the refined route, which is the one being walked.
    Kelto_Navigation::DrawPath(m_xRefinedRoute, false);
    if (m_pxCurrentLinkTraverser)
        m_pxCurrentLinkTraverser->DebugText(rxPosition);
}
