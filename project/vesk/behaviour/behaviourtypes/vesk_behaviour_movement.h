#ifndef VESK_BEHAVIOUR_MOVEMENT_H
#define VESK_BEHAVIOUR_MOVEMENT_H

// The behaviour that finds a route for its brain's entity and walks the entity along it.
// A route search writes the raw route, a refinement smooths a copy of it into the refined
// route, and the walk hands each stretch of the refined route to the first registered link
// traverser that takes it. Search and refinement run inside one call or, asynchronously,
// under the navigation system's per-frame budget while the behaviour polls them. A walk ends
// in IDLE with the finished bit set; the failed bit tells a blocked route, a stuck owner or
// a failed game-scene link from an arrival.

#include "kelto/independent/ai/kelto_navigation_path.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "project/vesk/behaviour/behaviourtypes/vesk_linktraverser.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

class Kelto_Matrix_3x3;
namespace Kelto_Navigation
{
class AStarFunctor;
class NavigationFunctor;
class PathRefineFunctor;
} // namespace Kelto_Navigation

class Vesk_Behaviour_Movement : public Vesk_Behaviour
{
public:
    enum State : s32
    {
        IDLE = 0,
        FINDING_ROUTE = 1,
        REFINING_ROUTE = 2,
        TRAVERSING_ROUTE = 3,
    };
    enum : u32
    {
        FLAG_ARRIVED = 1u << 0,
        // The functors came from the brain and go back to it from here.
        FLAG_OWNS_FUNCTORS = 1u << 1,
        // Set by every change of the current point, for derived behaviours.
        FLAG_PATH_POINT_CHANGED = 1u << 2,
    };
    static const u32 uCHUNK_VERSION = 4;
    static const u32 uNO_PATH_POINT = 0xFFFFFFFFu;
    // A saved path point: u32 version, u16 waypoint, u8 link, u8 flags, three floats.
    static const u32 uPATH_POINT_RECORD_BYTES = 20;
    // After the refined route: the current index, state, flags, tolerance and change count.
    static const u32 uSAVED_TAIL_BYTES = 20;
    static constexpr f32 fDEFAULT_ARRIVAL_TOLERANCE = 0.2f;
    // Used when the path-find modifier's kinds are not known to the navigation system.
    static const u32 uDEFAULT_SEARCH_TYPE = 10;
    static const u32 uDEFAULT_REFINE_TYPE = 510;
    static const u32 uFLEE_SEARCH_TYPE = 51;
    // The brain mode of a walking owner.
    static const s32 iWALKING_MODE = 1;

    Vesk_Behaviour_Movement(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_Movement() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    const char* GetName() const override { return "Movement"; }
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool OnStop() override;
    // After loading: a walk that was saved gets a traverser again.
    void OnRefresh() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool CanBeInterrupted() override;
    void DebugRender(Kelto_Vector_2& rxPosition) override;

    virtual bool FindPathTo(const Kelto_Vector_3& xTarget);
    // The orientation is for derived behaviours.
    virtual bool FindPathToFacing(const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3& xOrientation);
    virtual bool FindPathAwayFrom(const Kelto_Vector_3& xPosition, f32 fDistance);
    // The caller prepared the functors and keeps them; the refine functor may be null.
    virtual bool FindPath(Kelto_Navigation::AStarFunctor* pxSearch, Kelto_Navigation::PathRefineFunctor* pxRefine);
    virtual u32 AsynchFindPathTo(const Kelto_Vector_3& xTarget);
    virtual u32 AsynchFindPathToFacing(const Kelto_Vector_3& xTarget, const Kelto_Matrix_3x3& xOrientation);
    virtual u32 AsynchFindPathAwayFrom(const Kelto_Vector_3& xPosition, f32 fDistance);
    virtual u32 AsynchFindPath(Kelto_Navigation::AStarFunctor* pxSearch, Kelto_Navigation::PathRefineFunctor* pxRefine);
    // Stops and drops any search or refinement; the state stays.
    virtual void AsynchStopWork();
    virtual u32 GetSearchStatus() { return m_uLastSearchStatus; }
    virtual bool StartTraversingRoute();
    virtual bool StopTraversingRoute();
    // A hint in 0.25 to 1 for derived behaviours; ignored here.
    virtual void SetSpeedHint(f32) {}
    virtual void SetArrivalTolerance(f32 fTolerance) { m_fArrivalTolerance = fTolerance; }
    virtual void OnRouteReady() {}
    virtual void SetState(s32 iState);
    virtual void CheckArrival();

    void SetCurrentPathPoint(Kelto_Navigation::PathPointNode* pxPoint);
    void AdvanceCurrentPathPoint();
    Kelto_Navigation::PathPointNode* GetCurrentPathPoint() const { return m_pxCurrentPathPoint; }
    f32 GetDistanceToPathEnd();
    f32 GetPathLength() const { return Kelto_Navigation::GetPathLength(m_xRefinedRoute); }
    Kelto_Navigation::Path& GetRawRoute() { return m_xRawRoute; }
    Kelto_Navigation::Path& GetRefinedRoute() { return m_xRefinedRoute; }
    Vesk_LinkTraverser* GetCurrentLinkTraverser() const { return m_pxCurrentLinkTraverser; }
    void SetArrived() { m_uFlags |= FLAG_ARRIVED; }
    bool HasArrived() const { return (m_uFlags & FLAG_ARRIVED) != 0; }
    bool IsRouteBlocked();

    void AddLinkTraverser(Vesk_LinkTraverser* pxTraverser);
    void InsertLinkTraverserBefore(Vesk_LinkTraverser* pxRegistered, Vesk_LinkTraverser* pxTraverser);
    void InsertLinkTraverserAfter(Vesk_LinkTraverser* pxRegistered, Vesk_LinkTraverser* pxTraverser);
    void RemoveLinkTraverser(Vesk_LinkTraverser* pxTraverser);
    u32 GetNumLinkTraversers() const { return m_xLinkTraversers.GetSize(); }

    s32 GetMovementState() const { return m_iState; }
    static const char* GetStateName(s32 iState);
    u32 GetMovementFlags() const { return m_uFlags; }
    f32 GetArrivalTolerance() const { return m_fArrivalTolerance; }
    u32 GetRouteChangeCount() const { return m_uRouteChangeCount; }
    Kelto_Navigation::AStarFunctor* GetSearchFunctor() const { return m_pxAStarFunctor; }
    Kelto_Navigation::PathRefineFunctor* GetRefineFunctor() const { return m_pxRefineFunctor; }

private:
    // The common first steps of every find operation; false when a search of the caller's
    // is still running (after a report naming szOperation).
    bool PrepareSearch(const char* szOperation);
    // Functors of the brain for a search to a position (bFlee false) or away from one.
    bool TakeFunctors(bool bFlee, const Kelto_Vector_3& xPosition, f32 fDistance, Kelto_Navigation::AStarFunctor*& rpxSearch,
                      Kelto_Navigation::PathRefineFunctor*& rpxRefine);
    Kelto_Navigation::AStarFunctor* TakeSearchFunctor(u32 uType);
    Kelto_Navigation::PathRefineFunctor* TakeRefineFunctor(u32 uType);
    void AttachRoutes(Kelto_Navigation::AStarFunctor* pxSearch, Kelto_Navigation::PathRefineFunctor* pxRefine);
    void ReleaseFunctor(Kelto_Navigation::NavigationFunctor* pxFunctor);
    // Both routes synchronously; bOwned releases the functors afterwards.
    bool RunSearch(Kelto_Navigation::AStarFunctor* pxSearch, Kelto_Navigation::PathRefineFunctor* pxRefine, bool bOwned,
                   bool bKeepChangeCount);
    u32 StartAsynchSearch(Kelto_Navigation::AStarFunctor* pxSearch, Kelto_Navigation::PathRefineFunctor* pxRefine,
                          bool bOwned);
    void LeaveState(s32 iNewState);
    void EnterState();
    void UpdateTraversal(f32 fSeconds);
    // Looks for a traverser, makes it current and starts it; a walk that cannot go on ends failed.
    void StartFirstLinkTraverser();
    Vesk_LinkTraverser* FindLinkTraverser();
    void DropLinkTraverser();
    void EndWalk(bool bFailed);
    void MakeFirstPointCurrent();
    void ResetToDefaults();
    bool ReadRoute(Kelto_Chunk_Stream& xStream, Kelto_Navigation::Path& rxRoute, const char* szName);
    u32 IndexOfCurrentPoint() const;

    s32 m_iState;
    Kelto_Navigation::Path m_xRawRoute;
    Kelto_Navigation::Path m_xRefinedRoute;
    Kelto_Navigation::PathPointNode* m_pxCurrentPathPoint;
    Kelto_Collection_LinkedList<Vesk_LinkTraverser*> m_xLinkTraversers;
    Vesk_LinkTraverser* m_pxCurrentLinkTraverser;
    Kelto_Navigation::AStarFunctor* m_pxAStarFunctor;
    Kelto_Navigation::PathRefineFunctor* m_pxRefineFunctor;
    u32 m_uLastSearchStatus;
    f32 m_fArrivalTolerance;
    u32 m_uRouteChangeCount;
    u32 m_uFlags;
};

// Behaviour type 5: the movement with its own game-scene and standard traversers, asked in
// that order.
template <class GS2Traverser = Vesk_LinkTraverser_GS2, class StandardTraverser = Vesk_LinkTraverser_Standard>
class Vesk_Behaviour_Movement_Traversal : public Vesk_Behaviour_Movement
{
public:
    Vesk_Behaviour_Movement_Traversal(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_Movement(uType, pxBrain)
    {
        AddLinkTraverser(&m_xGS2LinkTraverser);
        AddLinkTraverser(&m_xStandardLinkTraverser);
    }
    ~Vesk_Behaviour_Movement_Traversal() override
    {
        // The traversers go before the base: it must not reach them.
        RemoveLinkTraverser(&m_xGS2LinkTraverser);
        RemoveLinkTraverser(&m_xStandardLinkTraverser);
    }

    GS2Traverser& GetGS2LinkTraverser() { return m_xGS2LinkTraverser; }
    StandardTraverser& GetStandardLinkTraverser() { return m_xStandardLinkTraverser; }

protected:
    GS2Traverser m_xGS2LinkTraverser;
    StandardTraverser m_xStandardLinkTraverser;
};

#endif
