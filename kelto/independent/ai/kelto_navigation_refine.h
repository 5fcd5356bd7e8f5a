#ifndef KELTO_NAVIGATION_REFINE_H
#define KELTO_NAVIGATION_REFINE_H

// Turning a found path into the line a mover walks: each waypoint centre with room inside
// its disc becomes an entry and an exit point on the disc shrunk by the clearance (one shared
// midpoint where two shrunken discs meet), and connection indices that no longer describe a
// step are cleared. Kind 511 first drops the points that a straight walk over covered ground
// can skip. Game-scene waypoints and links are never cut across.

#include "kelto/independent/ai/kelto_navigation_astar.h"

namespace Kelto_Navigation
{
enum : u32
{
    FUNCTOR_TYPE_PATH_REFINE = 500,
    FUNCTOR_TYPE_ANNOTATE_REFINE = 510,
    FUNCTOR_TYPE_SHORTCUT_REFINE = 511,
};

class PathRefineFunctor : public NavigationFunctor
{
public:
    PathRefineFunctor() : m_pxPath(nullptr) {}

    bool IsOfType(u32 uTypeID) const override;
    // The base test and a path with points.
    bool CanStart() override;
    virtual u32 Run();
    virtual u32 Start() = 0;
    virtual u32 Step(u32 uIterations) = 0;
    virtual u32 Stop() = 0;

    // Not owned.
    void SetPath(Path* pxPath) { m_pxPath = pxPath; }
    Path* GetPath() const { return m_pxPath; }

protected:
    Path* m_pxPath;
};

// Kind 510: annotates in its first step.
class AnnotateRefineFunctor : public PathRefineFunctor
{
public:
    bool IsOfType(u32 uTypeID) const override;
    u32 Start() override;
    u32 Step(u32 uIterations) override;
    // Nothing to release; the status stays.
    u32 Stop() override { return STATUS_COMPLETE; }

    // False only without a path; the first and last points are never changed.
    virtual bool AnnotatePath();
    // Keeps a point's connection index only where it still leads to the next point's
    // waypoint; false when a waypoint point names a waypoint that does not exist.
    virtual bool ClearInvalidLinks();
    // Game-scene node waypoints and links are walked as they are.
    virtual bool CanAnnotateWaypoint(const SearchData& rxSearchData);
    virtual bool CanAnnotateLink(const SearchData& rxSearchData);
};

// Kind 511: shortcuts in its first iteration, annotates in its second.
class ShortcutRefineFunctor : public AnnotateRefineFunctor
{
public:
    ShortcutRefineFunctor() : m_uPhase(0) {}

    bool IsOfType(u32 uTypeID) const override;
    u32 Start() override;
    u32 Step(u32 uIterations) override;
    virtual bool ShortcutPath();

    // The farthest point along the path from pxFrom, at most 100 on, that a straight walk
    // over covered ground reaches; pxFrom itself when none.
    PathPointNode* FindFarthestDirectPoint(PathPointNode* pxFrom);

private:
    // The last point within fLimit along the path from pxFrom that may be walked to (points
    // nearer than fLower were tried before); rfWalked gets the distance walked.
    PathPointNode* WalkAlongPath(PathPointNode* pxFrom, f32 fLimit, f32 fLower, f32& rfWalked);

    u32 m_uPhase;
};
} // namespace Kelto_Navigation

#endif
