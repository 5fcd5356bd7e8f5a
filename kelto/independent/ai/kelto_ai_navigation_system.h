#ifndef KELTO_AI_NAVIGATION_SYSTEM_H
#define KELTO_AI_NAVIGATION_SYSTEM_H

// The level's static waypoint graph: waypoints, their directed connections in one shared
// array, a weight byte per waypoint, per-connection block counts that blockers raise and lower
// while the level runs, the BVH over the waypoints and the queries that map positions to
// waypoints. The data are class-wide; the installed object (the game may supply a subclass)
// answers the few operations that differ. Game thread only.

#include <vector>

#include "kelto/independent/ai/kelto_ai_navbvh.h"
#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/ai/kelto_navigation_params.h"
#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"

class Kelto_AI_GS2LookupData;
class Kelto_Chunk_Stream;
class Kelto_MemPool;
struct Kelto_Chunk_NavigationStorage;

namespace Kelto_Navigation
{
class FunctorParams;
class NavigationFunctor;
class PathRefineFunctor;
class WaypointSearchFunctor;
} // namespace Kelto_Navigation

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

    // The records of the navigation chunk's optional blocks: user-defined waypoints and the
    // lanes (points, links shaped by a spline, structures). Each reads its own versioned
    // record; false (after the class's report) refuses it, and the chunk with it.
    class NavigationRecord
    {
    public:
        virtual ~NavigationRecord() {}
        virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) = 0;
        virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const = 0;
    };
    class UserDefinedWaypoint : public NavigationRecord
    {
    public:
        static const u32 RECORD_BYTES = 40;
        bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
        void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
        // The highest id read so far (not one beyond it, as for the lane records).
        static u32 GetNextID() { return s_uNextID; }

        Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        u32 m_uValue = 0;
        u32 m_uID = 0;

    private:
        static u32 s_uNextID;
    };
    class WaypointLanePoint : public NavigationRecord
    {
    public:
        static const u32 RECORD_BYTES = 36;
        bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
        void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
        static u32 GetNextID() { return s_uNextID; }

        u32 m_uID = 0;
        u32 m_uSecondWord = 0;
        Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 m_xDirection = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        // Run time only.
        u32 m_uRunTimeWord = 0;

    private:
        static u32 s_uNextID;
    };
    class WaypointLaneLink : public NavigationRecord
    {
    public:
        // The fixed fields and the smallest spline record (its version and point count).
        static const u32 MIN_RECORD_BYTES = 28;
        bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
        void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
        static u32 GetNextID() { return s_uNextID; }
        // Both ids must still be 0.
        void SetPointIDs(u32 uFirst, u32 uSecond);

        u32 m_uID = 0;
        u32 m_uSecondWord = 0;
        u32 m_uPointID1 = 0;
        u32 m_uPointID2 = 0;
        Kelto_Spline m_xShape;

    private:
        static u32 s_uNextID;
    };
    class WaypointLaneStructure : public NavigationRecord
    {
    public:
        static const u32 WRITTEN_VERSION = 1;
        static const u32 RECORD_BYTES_V0 = 14;
        bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
        void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;
        static u32 GetNextID() { return s_uNextID; }

        u32 m_uID = 0;
        bool m_bFlag1 = false;
        bool m_bFlag2 = false;
        f32 m_fValue1 = 2.0f;
        f32 m_fValue2 = 0.5f;
        bool m_bFlag3 = true;
        // Run time only.
        bool m_bRunTimeFlag = false;

    private:
        static u32 s_uNextID;
    };

    Kelto_AI_Navigation_System();
    virtual ~Kelto_AI_Navigation_System();
    Kelto_AI_Navigation_System(const Kelto_AI_Navigation_System&) = delete;
    Kelto_AI_Navigation_System& operator=(const Kelto_AI_Navigation_System&) = delete;

    // The parameter object of a functor kind's settings; null (without a report) for a kind
    // that has none.
    virtual Kelto_Navigation::FunctorParams* CreateFunctorParams(u32 uTypeID);
    void DestroyFunctorParams(Kelto_Navigation::FunctorParams* pxParams);

    virtual u32 GetNumLinkTypes() const;
    // Labels of the connection flag bits 0-4.
    virtual const char* const* GetLinkTypeNames() const;
    virtual void DoUpdate();
    virtual void DoShutdown();
    // Builds the BVH over the waypoints and renumbers them to its leaf order.
    virtual void BuildWaypointTree();
    // Builds the BVH over the waypoints as they are numbered (one waypoint per leaf child).
    // A graph read from level data is built so: the level's blockers, line-of-fire records,
    // game-scene lookup and nodes name its waypoints by the ids the file gives them.
    static void BuildWaypointTreeKeepingIds();
    // Moves waypoint i to puTranslation[i], rewrites every connection target and lays the
    // connections out again in waypoint order; on a failed allocation nothing changes.
    virtual void TranslateWaypointData(const u16* pusTranslation);
    // Nothing is drawn on the dedicated server.
    virtual void DebugDrawWaypoints(u32 uColour, s32 iParam1, s32 iParam2);
    virtual void DebugDrawLinks(u32 uColour);
    virtual void DebugDrawBlockedLinks(u32 uColour);
    virtual void ReportMemory();

    // Functors live in the slots of one pool, so that making and dropping them never reaches
    // the general heap. The slot size is the largest functor the factory builds (a subclass
    // answers the largest of its own and the base's).
    virtual void InitialiseSearchPool();
    // Frees the pool's blocks when no functor is out (after a report otherwise).
    virtual void ResetSearchPool();
    virtual u32 GetSearchFunctorSize() const;
    // Builds the functor of a kind in the memory of a slot; null for a kind it does not know.
    virtual Kelto_Navigation::NavigationFunctor* CreateSearchFunctor(u32 uTypeID, void* pMemory);
    // A functor of the kind in a slot of the pool; null (the slot back in the pool) when the
    // kind is unknown or the pool is exhausted.
    Kelto_Navigation::NavigationFunctor* CreateSearchFunctor(u32 uTypeID);
    // Takes back a functor of CreateSearchFunctor, first ending (after a report) a
    // registration its owner forgot: the driver would step freed memory.
    void DestroySearchFunctor(Kelto_Navigation::NavigationFunctor* pxFunctor);
    u32 GetNumSearchFunctors() const;

    // Registration for asynchronous work: the search starts and runs its first 20
    // iterations at once, and is registered only while still working; the driver then
    // advances it every frame within the shared budget. Answers the status. The owner keeps
    // the functor alive until it is unregistered or has finished (the driver drops finished
    // entries; the owner reads the functor's status).
    u32 AsynchSearchWaypoints(Kelto_Navigation::WaypointSearchFunctor* pxFunctor);
    void AsynchStopSearchingWaypoints(Kelto_Navigation::WaypointSearchFunctor* pxFunctor);
    u32 AsynchRefineRoute(Kelto_Navigation::PathRefineFunctor* pxFunctor);
    void AsynchStopRefiningRoute(Kelto_Navigation::PathRefineFunctor* pxFunctor);
    bool IsSearchRegistered(const Kelto_Navigation::NavigationFunctor* pxFunctor) const;
    bool IsRefineRegistered(const Kelto_Navigation::NavigationFunctor* pxFunctor) const;
    u32 GetNumRegisteredSearches() const { return m_xSearches.GetCount(); }
    u32 GetNumRegisteredRefines() const { return m_xRefines.GetCount(); }
    // Seconds since the frame's timer sample; tests install a scripted clock, null restores
    // the engine's.
    static void SetFrameClock(f32 (*pfnClock)());

    static const u32 FIRST_STEP_ITERATIONS = 20;
    // Seconds per frame for all searches, and again for all refinements.
    static constexpr f32 SEARCH_TIME_BUDGET = 1.0f / 1200.0f;
    static constexpr f32 REFINE_TIME_BUDGET = 1.0f / 1200.0f;
    static constexpr f32 ASSUMED_ITERATION_TIME = 1.0e-7f;
    // Restarts of one search beyond this warn each time.
    static const u32 RESTART_WARNING_COUNT = 5;

    // Factories and sinks of the optional blocks' records; the base keeps none of them, so
    // each Add destroys the record it is given.
    virtual UserDefinedWaypoint* CreateUserDefinedWaypoint();
    virtual void AddUserDefinedWaypoint(UserDefinedWaypoint* pxWaypoint);
    virtual WaypointLanePoint* CreateWaypointLanePoint();
    virtual void AddWaypointLanePoint(WaypointLanePoint* pxPoint);
    virtual WaypointLaneLink* CreateWaypointLaneLink();
    virtual void AddWaypointLaneLink(WaypointLaneLink* pxLink);
    virtual WaypointLaneStructure* CreateWaypointLaneStructure();
    virtual void AddWaypointLaneStructure(WaypointLaneStructure* pxStructure);
    // The chunk's user-defined waypoint block (flag bit 0) and lane block (flag bit 3). The
    // records are created and read, then held until AddPendingRecords hands them to the Add
    // operations, so that a chunk refused after them publishes none. False (after a report)
    // for a block that is refused: its records are dropped.
    virtual bool ReadUserDefinedWaypointsFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual bool ReadLanesFromChunkStream(Kelto_Chunk_Stream& xStream);
    void AddPendingRecords();
    void DiscardPendingRecords();
    u32 GetNumPendingRecords() const;

    // The game's subclass comes from this hook when one is installed (static initialisation).
    typedef Kelto_AI_Navigation_System* (*CreateHook)();
    static void SetProjectCreateHook(CreateHook pfnCreate) { s_pfnCreate = pfnCreate; }
    static CreateHook GetProjectCreateHook() { return s_pfnCreate; }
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
    static const Kelto_Collection_LinkedList<u32>& GetChangedWaypoints();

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
    // The table of game-scene nodes standing on waypoints, emptied with the level.
    static Kelto_AI_GS2LookupData& GetGS2LookupData();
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
    struct SearchEntry
    {
        // Restarts so far (0 at registration).
        u32 m_uRestartCount;
        u32 m_uIterations;
        // Seconds spent in the functor's steps.
        f32 m_fTime;
        Kelto_Navigation::WaypointSearchFunctor* m_pxFunctor;
    };
    struct RefineEntry
    {
        u32 m_uIterations;
        f32 m_fTime;
        Kelto_Navigation::PathRefineFunctor* m_pxFunctor;
    };
    u32 RestartFunctorIfNecessary(SearchEntry& rxEntry);
    void DriveSearches();
    void DriveRefines();
    static f32 FrameClock();

    static void FreeGraph();

    enum PendingKind : u8
    {
        PENDING_USER_DEFINED_WAYPOINT,
        PENDING_LANE_POINT,
        PENDING_LANE_LINK,
        PENDING_LANE_STRUCTURE,
    };
    struct PendingRecord
    {
        PendingKind m_eKind;
        NavigationRecord* m_pxRecord;
    };
    // Reads uCount records of one kind into pxRecords; false when one is refused.
    template <class Record>
    bool ReadPendingRecords(Kelto_Chunk_Stream& xStream, u32 uCount, u32 uMinBytes, PendingKind eKind,
                            Record* (Kelto_AI_Navigation_System::*pfnCreate)(), std::vector<PendingRecord>& rxInto);

    std::vector<PendingRecord> m_axPendingRecords;
    Kelto_MemPool* m_pxSearchPool = nullptr;
    Kelto_LinkList<SearchEntry> m_xSearches;
    Kelto_LinkList<RefineEntry> m_xRefines;
    static f32 (*s_pfnFrameClock)();

    static Kelto_AI_Navigation_System* s_pxInstance;
    static CreateHook s_pfnCreate;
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
