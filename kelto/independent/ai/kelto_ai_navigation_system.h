#ifndef KELTO_AI_NAVIGATION_SYSTEM_H
#define KELTO_AI_NAVIGATION_SYSTEM_H

// The level's static waypoint graph: waypoints, their directed connections in one shared
// array, a weight byte per waypoint, per-connection block counts that blockers raise and lower
// while the level runs, the BVH over the waypoints and the queries that map positions to
// waypoints. The data are class-wide; the installed object (the game may supply a subclass)
// answers the few operations that differ. Game thread only.

#include "kelto/independent/ai/kelto_ai_navbvh.h"
#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/ai/kelto_navigation_params.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"

struct Kelto_Chunk_NavigationStorage;

class Kelto_AI_Navigation_System
{
public:
    // A connection named by its waypoint and its index among that waypoint's connections.
    struct ConnectionID
    {
        u16 m_usWaypointID;
        u16 m_usConnectionIndex;
    };
    typedef void (*BlockChangeCallback)(u16 usWaypointID, u16 usConnectionIndex, bool bAdded);

    static const s32 INITIAL_CHANGE_COUNTER = 100;

    Kelto_AI_Navigation_System();
    virtual ~Kelto_AI_Navigation_System();
    Kelto_AI_Navigation_System(const Kelto_AI_Navigation_System&) = delete;
    Kelto_AI_Navigation_System& operator=(const Kelto_AI_Navigation_System&) = delete;

    virtual u32 GetNumLinkTypes() const;
    // Labels of the connection flag bits 0-4.
    virtual const char* const* GetLinkTypeNames() const;
    virtual void DoUpdate();
    virtual void DoShutdown();
    // Builds the BVH over the waypoints and renumbers them to its leaf order.
    virtual void BuildWaypointTree();
    // Moves waypoint i to puTranslation[i], rewrites every connection target and lays the
    // connections out again in waypoint order; on a failed allocation nothing changes.
    virtual void TranslateWaypointData(const u16* pusTranslation);
    // Nothing is drawn on the dedicated server.
    virtual void DebugDrawWaypoints(u32 uColour, s32 iParam1, s32 iParam2);
    virtual void DebugDrawLinks(u32 uColour);
    virtual void DebugDrawBlockedLinks(u32 uColour);
    virtual void ReportMemory();

    // Null before Initialise and after Shutdown.
    static Kelto_AI_Navigation_System* GetInstance();
    static void Initialise();
    // Empties the level's data.
    static void Clear();
    static void Shutdown();
    static void Update();

    // Installs a graph the navigation chunk read (or a test built); false (after a report)
    // when its arrays cannot be made. A graph already installed is replaced; the BVH is left
    // as it is (read with the graph, or built after it by BuildWaypointTree).
    static bool InstallNavigationData(Kelto_Chunk_NavigationStorage&& rxStorage);
    static bool HasNavigationData() { return s_pxWaypoints != nullptr; }

    // Null for KELTO_INVALID_WAYPOINT_ID and, after a report, for any other id out of range.
    static Kelto_AI_NavVertex* GetWaypoint(u16 usWaypointID);
    static u16 GetWaypointID(const Kelto_AI_NavVertex* pxWaypoint);
    static u16 GetNumberOfWaypoints() { return s_usNumWaypoints; }
    static u32 GetNumberOfConnections() { return s_uNumConnections; }
    // -1 (after a report) for a connection outside the storage.
    static s32 GetConnectionIndex(const Kelto_AI_NavConnection* pxConnection);
    static const Kelto_AI_NavConnection* FindConnection(u16 usFrom, u16 usTo);

    static void ChangeConnectionBlockCount(const ConnectionID& rxConnection, bool bAdd);
    static void SetBlockChangeCallback(BlockChangeCallback pfnCallback) { s_pfnBlockChangeCallback = pfnCallback; }
    static s32 GetNavigationChangeCounter() { return s_iNavigationChangeCounter; }
    // Waypoints listed as changed since the last frame update.
    static u32 GetNumberOfChangedWaypoints();

    static void AddWaypointWeight(u16 usWaypointID, u8 ucAmount);
    static void RemoveWaypointWeight(u16 usWaypointID, u8 ucAmount);
    static u8 GetWaypointWeight(u16 usWaypointID);
    static f32 GetWeightScale() { return s_fWeightScale; }

    // The level's clearance ("WPSG").
    static f32 GetWaypointingDistance() { return s_fClearance; }
    static void SetWaypointingDistance(f32 fDistance) { s_fClearance = fDistance; }

    static u16 GetNearestWaypointID(const Kelto_Vector_3& xPosition, const Kelto_Navigation::TestParams& rxParams);
    static Kelto_AI_NavVertex* GetNearestWaypoint(const Kelto_Vector_3& xPosition,
                                                  const Kelto_Navigation::TestParams& rxParams);
    // Keeps rusWaypointID, or moves it one accepted connection to a nearer waypoint; a fresh
    // search when it names no accepted waypoint.
    static void UpdateNearestWaypointID(const Kelto_Vector_3& xPosition, u16& rusWaypointID,
                                        const Kelto_Navigation::TestParams& rxParams);
    // Moves the position onto the plane of its nearest waypoint and within the waypoint's
    // radius less the params' clearance; false when no waypoint is found.
    static bool ClampToNearestWaypoint(Kelto_Vector_3& rxPosition, const Kelto_Navigation::TestParams& rxParams);
    static bool IsPositionInWaypoint(const Kelto_Vector_3& xPosition, u16 usWaypointID);
    static bool IsPositionInAnyWaypoint(const Kelto_Vector_3& xPosition, const Kelto_Navigation::TestParams& rxParams);
    // Whether the segment stays on waypoints the params accept.
    static bool IsStraightLineCovered(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo,
                                      const Kelto_Navigation::TestParams& rxParams);
    static bool IsPointInArrivalVolume(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xCentre,
                                       const Kelto_Navigation::ArrivalParams& rxParams);

    static Kelto_StaticBVH& GetWaypointBVH() { return s_xWaypointBVH; }
    template <class Visitor> static void QueryBox(const Kelto_Bounding_Box& xBox, Visitor& rxVisitor)
    {
        Kelto_Navigation::QueryBox(s_xWaypointBVH, xBox, rxVisitor);
    }
    template <class Visitor>
    static void QueryRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, f32 fLength,
                         Visitor& rxVisitor)
    {
        Kelto_Navigation::QueryRay(s_xWaypointBVH, xOrigin, xDirection, fLength, rxVisitor);
    }

private:
    static void FreeGraph();

    static Kelto_AI_Navigation_System* s_pxInstance;
    static Kelto_AI_NavVertex* s_pxWaypoints;
    static u16 s_usNumWaypoints;
    static Kelto_AI_NavConnection* s_pxNavConnectionStorage;
    static u32 s_uNumConnections;
    static u8* s_pucWaypointWeights;
    static f32 s_fWeightScale;
    static s32 s_iNavigationChangeCounter;
    static BlockChangeCallback s_pfnBlockChangeCallback;
    static f32 s_fClearance;
    static Kelto_StaticBVH s_xWaypointBVH;
};

// The item source of the navigation BVH: waypoint k is item k, boxed by the cube of its
// radius turned to its normal. Told the leaf order, it renumbers the waypoints to it.
class Kelto_AI_Nav_BVHCreator : public Kelto_StaticBVH_ItemSource
{
public:
    u32 GetNumberOfItems() const override;
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override;
    void ReorderItems(const u32* puNewOrder) override;
};

#endif
