/*
 * Keeps the current level's waypoint graph in class-wide arrays and answers nearest-waypoint, line
 * coverage and arrival queries, the spatial ones mostly through a static BVH. A chunk reader works
 * through the interface object below: optional blocks wait as pending data until PublishStorage
 * installs the graph and passes them on, or DiscardOptionalBlocks drops them. Blocking a link is
 * counted at run time; a link that opens or closes lists its waypoint, and the next DoUpdate turns
 * the list into one step of the change counter. Initialise has to run before a chunk with optional
 * waypoints or lanes is read. A waypoint's id is its array index, so reordering the array also
 * means rewriting link targets.
 */
#include "kelto/independent/ai/kelto_ai_navigation_system.h"

#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"
#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_navigation_astar.h"

#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/maths/kelto_rotatedboundingbox.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

Kelto_AI_Navigation_System* Kelto_AI_Navigation_System::s_pxInstance = nullptr;
// Initialise asks this hook for the instance first, which lets a program supply a system of its
// own.
Kelto_AI_Navigation_System::CreateHook Kelto_AI_Navigation_System::s_pfnCreate = nullptr;
Kelto_AI_NavVertex* Kelto_AI_Navigation_System::s_pxWaypoints = nullptr;
u16 Kelto_AI_Navigation_System::s_usNumWaypoints = 0;
// The links of all waypoints lie in this one array. Each waypoint holds a pointer to its first
// link and a count, so its links must stay next to each other.
Kelto_AI_NavConnection* Kelto_AI_Navigation_System::s_pxNavConnectionStorage = nullptr;
u32 Kelto_AI_Navigation_System::s_uNumConnections = 0;
// One byte per waypoint, indexed by waypoint id and allocated and freed together with the
// waypoints.
u8* Kelto_AI_Navigation_System::s_pucWaypointWeights = nullptr;
f32 Kelto_AI_Navigation_System::s_fWeightScale = 5.0f;
s32 Kelto_AI_Navigation_System::s_iNavigationChangeCounter = Kelto_AI_Navigation_System::INITIAL_CHANGE_COUNTER;
Kelto_AI_Navigation_System::BlockChangeCallback Kelto_AI_Navigation_System::s_pfnBlockChangeCallback = nullptr;
f32 Kelto_AI_Navigation_System::s_fClearance = 0.0f;
// The tree has a lifetime of its own: FreeGraph leaves it alone, so it can name ids that the
// present graph lacks. The queries check each id they get from it for that reason.
Kelto_StaticBVH Kelto_AI_Navigation_System::s_xWaypointBVH;

namespace
{
// Waypoints whose connections changed blocked state since the last frame update.
Kelto_Collection_LinkedList<u32>& ChangedWaypoints()
{
    // Built on the first call, so its use does not depend on the order in which static objects of
    // different files are constructed.
    static Kelto_Collection_LinkedList<u32> s_xList;
    return s_xList;
}

// One entry per link type counted by GetNumLinkTypes: the bits beyond the named five have no
// label, so a walk over all of them stays inside the table.
const char* const s_aszLinkTypeNames[] = {"Blocked", "Fall", "Lane", "GS2", "Blank", "", "", ""};
static_assert(KELTO_ARRAY_SIZE(s_aszLinkTypeNames) == 8, "eight link types");

// Start value for a search for the lowest score. A score that is infinite or not a number is not
// below it, so such a waypoint is not picked.
const f32 fNO_SCORE = 1.0e30f;

// Lets a lambda of the queries walk the BVH.
template <class F> struct NavVisitor
{
    // Held by value. The queries' lambdas capture by reference, so a copy still writes to the
    // query's own variables.
    F fnVisit;
    void VisitNode(u32 uItem) { fnVisit(uItem); }
};
template <class F> NavVisitor<F> MakeNavVisitor(F fnVisit)
{
    return NavVisitor<F>{fnVisit};
}

// What the chunk readers and the waypoint-link blocking of physical objects need of the
// navigation system, answered from its class-wide data.
class NavigationInterfaces : public Kelto_Chunk_NavigationSystem, public Kelto_WaypointLinkGraph
{
public:
    bool HasNavigationData() const override { return Kelto_AI_Navigation_System::HasNavigationData(); }
    Kelto_StaticBVH& GetWaypointBVH() override { return Kelto_AI_Navigation_System::GetWaypointBVH(); }
    // The optional records reach their sinks before the graph is replaced, so an Add that looks up
    // a waypoint meets the graph from before this chunk. The line-of-fire and game-scene data move
    // over after the new graph is in place.
    void PublishStorage(Kelto_Chunk_NavigationStorage&& rxStorage) override
    {
        Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
        if (pxSystem)
            pxSystem->AddPendingRecords();
        Kelto_AI_Navigation_System::InstallNavigationData(std::move(rxStorage));
        if (m_pxPendingLOF)
        {
            if (Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance())
                m_pxPendingLOF->MoveTo(*pxLOF);
            // The pending object goes whether or not there was an instance to take its data.
            // Clearing the pointer keeps a later read or discard from deleting it again.
            delete m_pxPendingLOF;
            m_pxPendingLOF = nullptr;
        }
        if (m_pxPendingLookup)
        {
            // No null test is needed on the target, as the lookup data is a static object and not
            // an instance that may be absent.
            m_pxPendingLookup->MoveTo(Kelto_AI_Navigation_System::GetGS2LookupData());
            delete m_pxPendingLookup;
            m_pxPendingLookup = nullptr;
        }
    }
    bool ReadUserDefinedWaypoints(Kelto_Chunk_Stream& xStream) override
    {
        Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
        // Pending records live in the instance, so without one the block cannot be read and the
        // answer is false.
        return pxSystem && pxSystem->ReadUserDefinedWaypointsFromChunkStream(xStream);
    }
    bool ReadLanes(Kelto_Chunk_Stream& xStream) override
    {
        Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
        return pxSystem && pxSystem->ReadLanesFromChunkStream(xStream);
    }
    bool ReadLineOfFireData(Kelto_Chunk_Stream& xStream, u32 uNumWaypoints) override
    {
        // A second line-of-fire block replaces what an earlier one left pending.
        // ReadGameSceneLookup differs: it keeps its pending object and reads further blocks into
        // it.
        delete m_pxPendingLOF;
        m_pxPendingLOF = KELTO_NEW Kelto_AI_LOFData();
        return m_pxPendingLOF->ReadFromChunkStream(xStream, uNumWaypoints);
    }
    bool ReadGameSceneLookup(Kelto_Chunk_Stream& xStream) override
    {
        if (!m_pxPendingLookup)
            m_pxPendingLookup = KELTO_NEW Kelto_AI_GS2LookupData();
        return m_pxPendingLookup->ReadFromChunkStream(xStream);
    }
    // Drops what the blocks read so far have left pending. The live line-of-fire and lookup data
    // are not touched, because blocks are read into separate objects.
    void DiscardOptionalBlocks() override
    {
        if (Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance())
            pxSystem->DiscardPendingRecords();
        delete m_pxPendingLOF;
        m_pxPendingLOF = nullptr;
        delete m_pxPendingLookup;
        m_pxPendingLookup = nullptr;
    }
    // Renumbering the waypoints here would leave every id the rest of the level names (its
    // blockers, the line-of-fire records, the game-scene lookup and nodes) on another waypoint.
    void BuildWaypointBVH() override { Kelto_AI_Navigation_System::BuildWaypointTreeKeepingIds(); }
    void SetWaypointingDistance(f32 fDistance) override { Kelto_AI_Navigation_System::SetWaypointingDistance(fDistance); }

    bool GetWaypoint(u16 usWaypointID, Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxNormal,
                     u32& ruNumLinks) const override
    {
        // Tested here because GetWaypoint asserts on most ids out of range, while this interface
        // answers them with false and leaves the outputs unchanged.
        if (usWaypointID >= Kelto_AI_Navigation_System::GetNumberOfWaypoints())
            return false;
        const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usWaypointID);
        rxPosition = pxWaypoint->GetPosition();
        rxNormal = pxWaypoint->GetNormal();
        ruNumLinks = pxWaypoint->GetNumConnections();
        return true;
    }
    u16 GetLinkTarget(u16 usWaypointID, u32 uLink) const override
    {
        if (usWaypointID >= Kelto_AI_Navigation_System::GetNumberOfWaypoints())
            return KELTO_INVALID_WAYPOINT_ID;
        const Kelto_AI_NavConnection* pxConnection =
            Kelto_AI_Navigation_System::GetWaypoint(usWaypointID)->GetConnection(uLink);
        // A link number that yields no connection gives the invalid id, the same answer as an
        // unknown waypoint.
        return pxConnection ? pxConnection->GetTarget() : KELTO_INVALID_WAYPOINT_ID;
    }
    bool IsLinkBlocked(u16 usWaypointID, u32 uLink) const override
    {
        if (usWaypointID >= Kelto_AI_Navigation_System::GetNumberOfWaypoints())
            return false;
        const Kelto_AI_NavConnection* pxConnection =
            Kelto_AI_Navigation_System::GetWaypoint(usWaypointID)->GetConnection(uLink);
        // An unknown waypoint or link counts as open.
        return pxConnection && pxConnection->IsBlocked();
    }
    void ChangeConnectionBlockCount(u16 usWaypointID, u16 usLinkIndex, bool bAdd) override
    {
        Kelto_AI_Navigation_System::ChangeConnectionBlockCount({usWaypointID, usLinkIndex}, bAdd);
    }
    f32 GetClearance() const override { return Kelto_AI_Navigation_System::GetWaypointingDistance(); }
    const Kelto_StaticBVH_Node* GetWaypointBVHNodes(u32& ruNumNodes) const override
    {
        const Kelto_StaticBVH& xBVH = Kelto_AI_Navigation_System::GetWaypointBVH();
        ruNumNodes = xBVH.GetNumberOfNodes();
        // An empty tree gives a count of 0 and a null pointer, without asking the tree for its
        // nodes.
        return ruNumNodes ? xBVH.GetNodes() : nullptr;
    }

private:
    // What the chunk being read holds until the chunk is published or refused.
    Kelto_AI_LOFData* m_pxPendingLOF = nullptr;
    Kelto_AI_GS2LookupData* m_pxPendingLookup = nullptr;
};
// One object serves both interfaces. Shutdown compares against its address to see whether it is
// still the one installed.
NavigationInterfaces s_xInterfaces;

bool s_bStackFullReported = false;
} // namespace

void Kelto_Navigation::ReportNavBVHStackFull()
{
    // One report is enough: the same tree would otherwise raise it again on query after query. The
    // flag is not reset in this file, so a later level's tree is not reported either.
    if (s_bStackFullReported)
        return;
    s_bStackFullReported = true;
    KELTO_ASSERT(false, "Kelto_AI_Navigation_System - the waypoint tree is deeper than its walks' stack; the deeper "
                        "nodes are skipped");
}

Kelto_AI_Navigation_System::Kelto_AI_Navigation_System() {}

Kelto_AI_Navigation_System::~Kelto_AI_Navigation_System()
{
    DiscardPendingRecords();
    // DoShutdown may have deleted the pool already. It leaves the pointer null, which makes this
    // delete do nothing.
    delete m_pxSearchPool;
}

Kelto_AI_GS2LookupData& Kelto_AI_Navigation_System::GetGS2LookupData()
{
    // Lives until the program ends, so Clear and DoShutdown empty it and do not delete it.
    static Kelto_AI_GS2LookupData s_xData;
    return s_xData;
}

u32 Kelto_AI_Navigation_System::GetNumLinkTypes() const
{
    // Counts the unnamed entries too, so the result is 8 and a caller may index GetLinkTypeNames
    // with 0 to 7.
    return static_cast<u32>(KELTO_ARRAY_SIZE(s_aszLinkTypeNames));
}

const char* const* Kelto_AI_Navigation_System::GetLinkTypeNames() const
{
    return s_aszLinkTypeNames;
}

Kelto_AI_Navigation_System* Kelto_AI_Navigation_System::GetInstance()
{
    return s_pxInstance;
}

void Kelto_AI_Navigation_System::Initialise()
{
    // A second call changes nothing; in particular it does not clear a level that is already
    // loaded.
    if (s_pxInstance)
        return;
    // A hook that returns null falls back to the base system, so an instance is in place either
    // way.
    s_pxInstance = s_pfnCreate ? s_pfnCreate() : nullptr;
    if (!s_pxInstance)
        s_pxInstance = KELTO_NEW Kelto_AI_Navigation_System();
    // Has to come before Clear, which resets the pool through the instance.
    s_pxInstance->InitialiseSearchPool();
    Clear();
    Kelto_AI_LOFData::CreateInstance();
    Kelto_Navigation::Initialise();
    // Installed last, when the instance and the data that the interfaces reach are set up.
    Kelto_Chunk_NavigationSystem::Install(&s_xInterfaces);
    Kelto_WaypointLinkGraph::Install(&s_xInterfaces);
}

void Kelto_AI_Navigation_System::FreeGraph()
{
    delete[] s_pxWaypoints;
    s_pxWaypoints = nullptr;
    delete[] s_pxNavConnectionStorage;
    s_pxNavConnectionStorage = nullptr;
    delete[] s_pucWaypointWeights;
    s_pucWaypointWeights = nullptr;
    // The counts must drop with the arrays, because the range checks on ids and links rely on
    // them. At zero, each id is out of range and the null arrays are not indexed.
    s_usNumWaypoints = 0;
    s_uNumConnections = 0;
}

void Kelto_AI_Navigation_System::Clear()
{
    Kelto_Navigation::FreeSearchWorkspaces();
    if (Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance())
        pxLOF->Clear();
    // The next level's entries would otherwise meet this one's under the same waypoint ids.
    GetGS2LookupData().Clear();
    FreeGraph();
    s_xWaypointBVH.Clear();
    // The listed ids belong to the graph just freed and would name other waypoints in the next
    // one.
    ChangedWaypoints().Clear();
    s_iNavigationChangeCounter = INITIAL_CHANGE_COUNTER;
    // Clear also runs where no instance exists, since the graph is class-wide and only the pool
    // belongs to the instance.
    if (s_pxInstance)
        s_pxInstance->ResetSearchPool();
}

void Kelto_AI_Navigation_System::Shutdown()
{
    Kelto_Navigation::Shutdown();
    Kelto_AI_LOFData::DestroyInstance();
    Clear();
    if (s_pxInstance)
    {
        s_pxInstance->DoShutdown();
        delete s_pxInstance;
        s_pxInstance = nullptr;
    }
    // Uninstalls only its own object, so a replacement installed in the meantime stays.
    if (Kelto_Chunk_NavigationSystem::GetInstance() == &s_xInterfaces)
        Kelto_Chunk_NavigationSystem::Install(nullptr);
    if (Kelto_WaypointLinkGraph::GetInstance() == &s_xInterfaces)
        Kelto_WaypointLinkGraph::Install(nullptr);
}

void Kelto_AI_Navigation_System::Update()
{
    if (s_pxInstance)
        s_pxInstance->DoUpdate();
}

void Kelto_AI_Navigation_System::DoUpdate()
{
    Kelto_Collection_LinkedList<u32>& rxChanged = ChangedWaypoints();
    // One step per update, however many waypoints changed: three changed waypoints raise the
    // counter by one. It is raised before the searches run, so they work with the new value in
    // this same update.
    if (!rxChanged.IsEmpty())
        ++s_iNavigationChangeCounter;
    DriveSearches();
    DriveRefines();
    // Flags and list are cleared after the searches and refines, which can therefore still see
    // what changed.
    for (Kelto_Collection_LinkedList<u32>::Iterator xIt = rxChanged.Begin(); xIt.IsValid(); xIt.Next())
    {
        const u32 uWaypoint = *xIt.GetData();
        if (uWaypoint < s_usNumWaypoints)
            s_pxWaypoints[uWaypoint].m_usFlags &= static_cast<u16>(~Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED);
    }
    // List and flags have to be cleared together. A flag left set on an unlisted waypoint would
    // keep ChangeConnectionBlockCount from listing it again.
    rxChanged.Clear();
}

void Kelto_AI_Navigation_System::DoShutdown()
{
    delete m_pxSearchPool;
    // The destructor deletes the same pointer, so it must not keep the old address.
    m_pxSearchPool = nullptr;
    GetGS2LookupData().Clear();
}

void Kelto_AI_Navigation_System::DebugDrawWaypoints(u32, s32, s32) {}

void Kelto_AI_Navigation_System::DebugDrawLinks(u32) {}

void Kelto_AI_Navigation_System::DebugDrawBlockedLinks(u32) {}

void Kelto_AI_Navigation_System::ReportMemory()
{
    const u32 uWaypoints = s_usNumWaypoints;
    const u32 uWaypointBytes = uWaypoints * static_cast<u32>(sizeof(Kelto_AI_NavVertex));
    const u32 uLinkBytes = s_uNumConnections * static_cast<u32>(sizeof(Kelto_AI_NavConnection));
    const u32 uTreeBytes = s_xWaypointBVH.GetNumberOfNodes() * static_cast<u32>(sizeof(Kelto_StaticBVH_Node));
    Kelto_DebugPrintf("Num waypoints: %u (=%u bytes), num links: %u (=%u bytes)\n", uWaypoints, uWaypointBytes,
                      s_uNumConnections, uLinkBytes);
    Kelto_CommandConsole::Printf("Num waypoints: %u (=%u bytes), num links: %u (=%u bytes)", uWaypoints,
                                 uWaypointBytes, s_uNumConnections, uLinkBytes);
    // The weights take one byte per waypoint, so the waypoint count serves as their size.
    Kelto_DebugPrintf("Waypoint tree: %u bytes, waypoint weights: %u bytes\n", uTreeBytes, uWaypoints);
    Kelto_CommandConsole::Printf("Waypoint tree: %u bytes, waypoint weights: %u bytes", uTreeBytes, uWaypoints);
    if (const Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance())
        pxLOF->ReportMemory();
}

// Copies the graph out of the storage into arrays of its own. The previous graph is freed first,
// so a refusal or a failed allocation leaves the system with no waypoints and not with the old
// ones.
bool Kelto_AI_Navigation_System::InstallNavigationData(Kelto_Chunk_NavigationStorage&& rxStorage)
{
    // The tree stays: a version 21 chunk reads it before it hands over the graph.
    FreeGraph();
    ChangedWaypoints().Clear();
    const u32 uWaypoints = static_cast<u32>(rxStorage.m_axWaypoints.size());
    const u32 uConnections = static_cast<u32>(rxStorage.m_axConnections.size());
    // A chunk without waypoints is valid and leaves the graph empty.
    if (uWaypoints == 0)
        return true;
    // The invalid id must not become a real index, and the count has to fit the u16 that holds it.
    if (uWaypoints >= KELTO_INVALID_WAYPOINT_ID)
    {
        KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::InstallNavigationData - %u waypoints, at most 65534 can be kept",
                      uWaypoints);
        return false;
    }
    Kelto_AI_NavVertex* pxWaypoints = KELTO_NEW Kelto_AI_NavVertex[uWaypoints];
    Kelto_AI_NavConnection* pxConnections = uConnections ? KELTO_NEW Kelto_AI_NavConnection[uConnections] : nullptr;
    u8* pucWeights = KELTO_NEW u8[uWaypoints];
    // No connections at all is a valid graph, so a null link array is a failure only when links
    // were asked for.
    if (!pxWaypoints || (uConnections && !pxConnections) || !pucWeights)
    {
        delete[] pxWaypoints;
        delete[] pxConnections;
        delete[] pucWeights;
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::InstallNavigationData - could not create the waypoint arrays");
        return false;
    }
    const Kelto_AI_NavConnection* pxOldConnections = rxStorage.m_axConnections.data();
    for (u32 u = 0; u < uWaypoints; ++u)
    {
        Kelto_AI_NavVertex& rxWaypoint = pxWaypoints[u];
        rxWaypoint = rxStorage.m_axWaypoints[u];
        const Kelto_AI_NavConnection* pxFirst = rxStorage.m_axWaypoints[u].m_pxFirstConnection;
        // The copied pointer still refers to the storage's vector, so it is rebased by offset: a
        // first link at element 12 there becomes pxConnections + 12. A waypoint without links gets
        // null.
        rxWaypoint.m_pxFirstConnection =
            pxFirst && rxWaypoint.m_ucNumConnections ? pxConnections + (pxFirst - pxOldConnections) : nullptr;
    }
    for (u32 u = 0; u < uConnections; ++u)
    {
        pxConnections[u] = rxStorage.m_axConnections[u];
        // Blocks are run-time state: nothing blocks a link until the level runs.
        pxConnections[u].m_usBlockCount = 0;
        pxConnections[u].m_usFlags &= static_cast<u16>(~Kelto_AI_NavConnection::FLAG_BLOCKED);
    }
    for (u32 u = 0; u < uWaypoints; ++u)
    {
        pucWeights[u] = 0;
        // A flag carried in from the chunk would mark the waypoint as listed while the list is
        // empty, and its changes would go unnoticed.
        pxWaypoints[u].m_usFlags &= static_cast<u16>(~Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED);
    }
    // The class-wide members are set once everything is filled in, so a failure above cannot leave
    // a half-built graph behind.
    s_pxWaypoints = pxWaypoints;
    s_usNumWaypoints = static_cast<u16>(uWaypoints);
    s_pxNavConnectionStorage = pxConnections;
    s_uNumConnections = uConnections;
    s_pucWaypointWeights = pucWeights;
    return true;
}

Kelto_AI_NavVertex* Kelto_AI_Navigation_System::GetWaypoint(u16 usWaypointID)
{
    // The invalid id is an accepted argument that quietly gives null, which lets
    // GetNearestWaypoint pass a failed search straight through. Other ids out of range assert and
    // give null as well.
    KELTO_ASSERTF(usWaypointID == KELTO_INVALID_WAYPOINT_ID || usWaypointID < s_usNumWaypoints,
                  "Kelto_AI_Navigation_System::GetWaypoint - waypoint ID (%d) out of range (max %d)", (int)usWaypointID,
                  (int)s_usNumWaypoints);
    return usWaypointID < s_usNumWaypoints ? &s_pxWaypoints[usWaypointID] : nullptr;
}

u16 Kelto_AI_Navigation_System::GetWaypointID(const Kelto_AI_NavVertex* pxWaypoint)
{
    // Null, an empty graph and a pointer from elsewhere all give the invalid id without an
    // assertion, unlike GetConnectionIndex.
    if (!pxWaypoint || !s_pxWaypoints || pxWaypoint < s_pxWaypoints || pxWaypoint >= s_pxWaypoints + s_usNumWaypoints)
        return KELTO_INVALID_WAYPOINT_ID;
    return static_cast<u16>(pxWaypoint - s_pxWaypoints);
}

s32 Kelto_AI_Navigation_System::GetConnectionIndex(const Kelto_AI_NavConnection* pxConnection)
{
    if (pxConnection && s_pxNavConnectionStorage && pxConnection >= s_pxNavConnectionStorage &&
        pxConnection < s_pxNavConnectionStorage + s_uNumConnections)
        return static_cast<s32>(pxConnection - s_pxNavConnectionStorage);
    KELTO_ASSERT(false, "GetConnectionIndex connection not in storage");
    return -1;
}

const Kelto_AI_NavConnection* Kelto_AI_Navigation_System::FindConnection(u16 usFrom, u16 usTo)
{
    const Kelto_AI_NavVertex* pxFrom = GetWaypoint(usFrom);
    if (!pxFrom)
        return nullptr;
    // Takes the first link with that target, blocked or not. Links run one way, so a link from
    // usTo back to usFrom is not considered.
    for (u32 u = 0; u < pxFrom->GetNumConnections(); ++u)
        if (pxFrom->m_pxFirstConnection[u].m_usTarget == usTo)
            return &pxFrom->m_pxFirstConnection[u];
    return nullptr;
}

// Counts blockers per link, so overlapping blockers do not open it too early. Adding two and
// removing two takes the count through 1, 2, 1, 0; the link closes at the first step and opens at
// the last. The link in the other direction belongs to the other waypoint and is not changed.
void Kelto_AI_Navigation_System::ChangeConnectionBlockCount(const ConnectionID& rxConnection, bool bAdd)
{
    const u16 usWaypointID = rxConnection.m_usWaypointID;
    const u16 usIndex = rxConnection.m_usConnectionIndex;
    if (usWaypointID >= s_usNumWaypoints)
    {
        KELTO_ASSERT(false, "Waypoint index out of range - this is probably because the entity file is out of sync "
                            "with the nav file");
        return;
    }
    Kelto_AI_NavVertex& rxWaypoint = s_pxWaypoints[usWaypointID];
    // Also guards the pointer below, which is null for a waypoint without links.
    if (usIndex >= rxWaypoint.m_ucNumConnections)
    {
        KELTO_ASSERT(false, "Connection index out of range - this is probably because the entity file is out of sync "
                            "with the nav file");
        return;
    }
    Kelto_AI_NavConnection& rxLink = rxWaypoint.m_pxFirstConnection[usIndex];
    bool bChanged = false;
    if (bAdd)
    {
        // Only the first blocker changes the state; further ones just raise the count.
        bChanged = rxLink.m_usBlockCount == 0;
        // More blockers than the count holds would wrap it to "open".
        if (rxLink.m_usBlockCount < 0xFFFF)
            ++rxLink.m_usBlockCount;
        rxLink.m_usFlags |= Kelto_AI_NavConnection::FLAG_BLOCKED;
    }
    else if (rxLink.m_usBlockCount == 0)
    {
        KELTO_ASSERT(false, "Block count has been reduced to less than 0!");
    }
    else if (--rxLink.m_usBlockCount == 0)
    {
        rxLink.m_usFlags &= static_cast<u16>(~Kelto_AI_NavConnection::FLAG_BLOCKED);
        bChanged = true;
    }
    // Runs on each call that names an existing link, even when the link stays open or stays
    // blocked, so a listener must not take it as a change of state.
    if (s_pfnBlockChangeCallback)
        s_pfnBlockChangeCallback(usWaypointID, usIndex, bAdd);
    // The flag keeps a waypoint in the list once: if five of its links close between two updates,
    // it has one entry.
    if (bChanged && !(rxWaypoint.m_usFlags & Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED))
    {
        // Without the list node the change counter would miss this change, so the flag is
        // set only once the id is listed.
        if (ChangedWaypoints().PushBack(usWaypointID))
            rxWaypoint.m_usFlags |= Kelto_AI_NavVertex::FLAG_CONNECTIONS_CHANGED;
    }
}

const Kelto_Collection_LinkedList<u32>& Kelto_AI_Navigation_System::GetChangedWaypoints()
{
    return ChangedWaypoints();
}

u32 Kelto_AI_Navigation_System::GetNumberOfChangedWaypoints()
{
    // Counts waypoints, not links, since the last update or clear.
    return ChangedWaypoints().GetSize();
}

void Kelto_AI_Navigation_System::AddWaypointWeight(u16 usWaypointID, u8 ucAmount)
{
    if (!GetWaypoint(usWaypointID))
        return;
    // Added in 32 bits so that an overflow shows: 250 + 10 gives 260, which asserts and is stored
    // as 255, where a u8 would wrap to 4.
    const u32 uTotal = static_cast<u32>(s_pucWaypointWeights[usWaypointID]) + ucAmount;
    KELTO_ASSERT(uTotal <= 255, "Kelto_AI_Navigation_System::AddWaypointWeight - value overflow");
    s_pucWaypointWeights[usWaypointID] = static_cast<u8>(uTotal > 255 ? 255 : uTotal);
}

void Kelto_AI_Navigation_System::RemoveWaypointWeight(u16 usWaypointID, u8 ucAmount)
{
    if (!GetWaypoint(usWaypointID))
        return;
    // Signed, so that going below zero can be seen: 3 - 5 gives -2 and is stored as 0.
    const s32 iTotal = static_cast<s32>(s_pucWaypointWeights[usWaypointID]) - ucAmount;
    KELTO_ASSERT(iTotal >= 0, "Kelto_AI_Navigation_System::RemoveWaypointWeight - value underflow");
    s_pucWaypointWeights[usWaypointID] = static_cast<u8>(iTotal < 0 ? 0 : iTotal);
}

u8 Kelto_AI_Navigation_System::GetWaypointWeight(u16 usWaypointID)
{
    return GetWaypoint(usWaypointID) ? s_pucWaypointWeights[usWaypointID] : 0;
}

// ---------------------------------------------------------------------------
// Queries

namespace
{
// Lower is nearer: at equal distances the larger waypoint wins.
inline f32 NearestScore(const Kelto_AI_NavVertex& rxWaypoint, const Kelto_Vector_3& xPosition)
{
    // Squared distance over radius, so size can outweigh distance: a waypoint 2 away with radius 1
    // scores 4, while one 3 away with radius 3 scores 3 and wins. A radius of zero cannot give a
    // score that wins.
    return (rxWaypoint.GetPosition() - xPosition).MagnitudeSquared() / rxWaypoint.GetRadius();
}
} // namespace

u16 Kelto_AI_Navigation_System::GetNearestWaypointID(const Kelto_Vector_3& xPosition,
                                                     const Kelto_Navigation::TestParams& rxParams)
{
    if (s_usNumWaypoints == 0)
        return KELTO_INVALID_WAYPOINT_ID;
    f32 fBest = fNO_SCORE;
    u16 usBest = KELTO_INVALID_WAYPOINT_ID;
    const auto fnConsider = [&](u32 uItem) {
        // The tree may be older than the graph, so an id it names is checked before use.
        if (uItem >= s_usNumWaypoints)
            return;
        const Kelto_AI_NavVertex& rxWaypoint = s_pxWaypoints[uItem];
        const f32 fScore = NearestScore(rxWaypoint, xPosition);
        // The score is compared first, so the validity test runs just for waypoints that would
        // become the new best.
        if (fScore < fBest && rxParams.IsWaypointValid(rxWaypoint))
        {
            fBest = fScore;
            usBest = static_cast<u16>(uItem);
        }
    };
    // The query box is given relative to the position. Waypoints the tree does not find in it are
    // not compared, so the result is the best of those near the box and not always the best of the
    // level.
    Kelto_Bounding_Box xBox = rxParams.m_xQueryBox;
    xBox += xPosition;
    auto xVisitor = MakeNavVisitor(fnConsider);
    QueryBox(xBox, xVisitor);
    // The walk over all waypoints is for when the box held no valid one, and the caller has to
    // allow it because its cost grows with the level.
    if (usBest != KELTO_INVALID_WAYPOINT_ID || !rxParams.m_bAllowExhaustiveSearch)
        return usBest;
    for (u32 u = 0; u < s_usNumWaypoints; ++u)
        fnConsider(u);
    return usBest;
}

Kelto_AI_NavVertex* Kelto_AI_Navigation_System::GetNearestWaypoint(const Kelto_Vector_3& xPosition,
                                                                   const Kelto_Navigation::TestParams& rxParams)
{
    return GetWaypoint(GetNearestWaypointID(xPosition, rxParams));
}

// Follows a moving position cheaply: the current waypoint is compared with those its valid links
// lead to, and the id moves by at most one link per call. A full search runs only when the current
// id is out of range or no longer valid, so after a long jump the id may stay far from the nearest
// waypoint.
void Kelto_AI_Navigation_System::UpdateNearestWaypointID(const Kelto_Vector_3& xPosition, u16& rusWaypointID,
                                                         const Kelto_Navigation::TestParams& rxParams)
{
    u16 usChoice = KELTO_INVALID_WAYPOINT_ID;
    if (rusWaypointID < s_usNumWaypoints && rxParams.IsWaypointValid(s_pxWaypoints[rusWaypointID]))
    {
        const Kelto_AI_NavVertex& rxCurrent = s_pxWaypoints[rusWaypointID];
        usChoice = rusWaypointID;
        f32 fBest = NearestScore(rxCurrent, xPosition);
        for (u32 u = 0; u < rxCurrent.GetNumConnections(); ++u)
        {
            const Kelto_AI_NavConnection& rxLink = rxCurrent.m_pxFirstConnection[u];
            if (!rxParams.IsLinkValid(rxLink) || rxLink.m_usTarget >= s_usNumWaypoints)
                continue;
            const Kelto_AI_NavVertex& rxTarget = s_pxWaypoints[rxLink.m_usTarget];
            const f32 fScore = NearestScore(rxTarget, xPosition);
            // A target has to beat the current waypoint's own score, so on a tie the id stays
            // where it is.
            if (fScore < fBest && rxParams.IsWaypointValid(rxTarget))
            {
                fBest = fScore;
                usChoice = rxLink.m_usTarget;
            }
        }
    }
    rusWaypointID = usChoice != KELTO_INVALID_WAYPOINT_ID ? usChoice : GetNearestWaypointID(xPosition, rxParams);
}

bool Kelto_AI_Navigation_System::ClampToNearestWaypoint(Kelto_Vector_3& rxPosition,
                                                        const Kelto_Navigation::TestParams& rxParams)
{
    const Kelto_AI_NavVertex* pxWaypoint = GetNearestWaypoint(rxPosition, rxParams);
    // The position is unchanged when no waypoint is found.
    if (!pxWaypoint)
        return false;
    const Kelto_Vector_3& xCentre = pxWaypoint->GetPosition();
    const Kelto_Vector_3& xNormal = pxWaypoint->GetNormal();
    // Projects the position onto the waypoint's plane, which needs a unit normal. With the centre
    // at the origin and the normal (0, 1, 0), the point (3, 2, 0) becomes (3, 0, 0).
    rxPosition -= xNormal * (rxPosition - xCentre).Dot(xNormal);
    Kelto_Vector_3 q = rxPosition - xCentre;
    // Normalise gives the old length and leaves q as the direction. Going on with radius 2.5 and
    // clearance 0.5, the length 3 exceeds the limit 2 and the result is (2, 0, 0).
    const f32 fLength = q.Normalise();
    // A clearance wider than the waypoint leaves only its centre.
    f32 fLimit = pxWaypoint->GetRadius() - rxParams.m_fClearance;
    // Written as a negated test so that a limit that is not a number also becomes zero.
    if (!(fLimit > 0.0f))
        fLimit = 0.0f;
    if (fLength > fLimit)
        rxPosition = xCentre + q * fLimit;
    return true;
}

bool Kelto_AI_Navigation_System::IsPositionInWaypoint(const Kelto_Vector_3& xPosition, u16 usWaypointID)
{
    const Kelto_AI_NavVertex* pxWaypoint = GetWaypoint(usWaypointID);
    return pxWaypoint && pxWaypoint->ContainsPoint(xPosition);
}

bool Kelto_AI_Navigation_System::IsPositionInAnyWaypoint(const Kelto_Vector_3& xPosition,
                                                         const Kelto_Navigation::TestParams& rxParams)
{
    bool bFound = false;
    auto xVisitor = MakeNavVisitor([&](u32 uItem) {
        // The visitor has no way to end the walk, so once a waypoint is found the remaining visits
        // return at once.
        if (bFound || uItem >= s_usNumWaypoints)
            return;
        const Kelto_AI_NavVertex& rxWaypoint = s_pxWaypoints[uItem];
        bFound = rxWaypoint.ContainsPoint(xPosition) && rxParams.IsWaypointValid(rxWaypoint);
    });
    // A box of no size at the position. There is no fallback over all waypoints, so without a tree
    // the answer is false.
    QueryBox(Kelto_Bounding_Box(xPosition), xVisitor);
    return bFound;
}

bool Kelto_AI_Navigation_System::IsStraightLineCovered(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xTo,
                                                       const Kelto_Navigation::TestParams& rxParams)
{
    const Kelto_Vector_3 v = xTo - xFrom;
    Kelto_Vector_3 u = v;
    const f32 fLength = u.Normalise();
    const f32 c = s_fClearance;
    Kelto_Navigation::LineSegmentHelper xHelper(xFrom, v, rxParams);
    // The ray starts 1.1 clearances before xFrom and ends as far beyond xTo, so waypoints just
    // past either end are visited too. With a clearance of 0.5 and a length of 10, it starts 0.55
    // early and is 11.1 long.
    QueryRay(xFrom - u * (1.1f * c), u, fLength + 2.2f * c, xHelper);
    // Has an answer only after the walk, during which the helper is given the waypoints along the
    // ray.
    return xHelper.IsCovered();
}

bool Kelto_AI_Navigation_System::IsPointInArrivalVolume(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xCentre,
                                                        const Kelto_Navigation::ArrivalParams& rxParams)
{
    const f32 fRadius = rxParams.m_fRadius;
    const f32 fHeight = rxParams.m_fHeight;
    // The sphere takes the larger extent and is tested first, so it also cuts the corners of the
    // box. With radius 1 and height 2, the point (1, 2, 1) from the centre is about 2.45 away and
    // is refused, although the box would hold it.
    const f32 r = fRadius > fHeight ? fRadius : fHeight;
    if ((xPoint - xCentre).MagnitudeSquared() > r * r)
        return false;
    if (rxParams.m_bSphereOnly)
        return true;
    Kelto_RotatedBoundingBox xBox;
    // Both values are half extents, so the volume reaches fHeight below the centre as well as
    // above it.
    xBox.m_xBox = Kelto_Bounding_Box(-fRadius, fRadius, -fHeight, fHeight, -fRadius, fRadius);
    xBox.m_xBox += xCentre;
    xBox.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 xUp = rxParams.m_xUpDirection;
    // An up direction of zero length has no orientation, so the box stays aligned with the axes.
    if (rxParams.m_bOriented && xUp.Normalise() != 0.0f)
    {
        Kelto_Matrix_3x3 xOrientation;
        Kelto_Maths::OrientationFromNormal(xOrientation, xUp);
        xBox.m_xOrientation = Kelto_Quat(xOrientation);
    }
    return xBox.ContainsPoint(xPoint);
}

// ---------------------------------------------------------------------------
// The BVH and the renumbering

void Kelto_AI_Navigation_System::BuildWaypointTree()
{
    s_xWaypointBVH.Clear();
    if (s_usNumWaypoints == 0)
        return;
    Kelto_AI_Nav_BVHCreator xItems;
    Kelto_StaticBVH_Creator xCreator;
    // This build may renumber the waypoints through ReorderItems, so ids and waypoint pointers
    // kept elsewhere do not survive it.
    xCreator.Create(s_xWaypointBVH, xItems, true);
}

void Kelto_AI_Navigation_System::BuildWaypointTreeKeepingIds()
{
    // Cleared before the test for an empty graph, so that a level without waypoints does not keep
    // the previous level's tree.
    s_xWaypointBVH.Clear();
    if (s_usNumWaypoints == 0)
        return;
    Kelto_AI_Nav_BVHCreator xItems;
    Kelto_StaticBVH_Creator xCreator;
    xCreator.Create(s_xWaypointBVH, xItems, false);
}

// Moves waypoint u to index pusTranslation[u] and rewrites the links to match. The table must give
// each waypoint a different index, or one would overwrite another. If an allocation fails, the old
// graph stays as it was.
void Kelto_AI_Navigation_System::TranslateWaypointData(const u16* pusTranslation)
{
    const u32 uWaypoints = s_usNumWaypoints;
    const u32 uConnections = s_uNumConnections;
    if (!pusTranslation || uWaypoints == 0)
        return;
    Kelto_AI_NavVertex* pxNewWaypoints = KELTO_NEW Kelto_AI_NavVertex[uWaypoints];
    if (!pxNewWaypoints)
    {
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::TranslateWaypointData - could not create new waypoint array");
        return;
    }
    Kelto_AI_NavConnection* pxNewConnections = nullptr;
    if (uConnections)
    {
        pxNewConnections = KELTO_NEW Kelto_AI_NavConnection[uConnections];
        if (!pxNewConnections)
        {
            KELTO_ASSERT(false, "Kelto_AI_Navigation_System::TranslateWaypointData - could not create new link array");
            delete[] pxNewWaypoints;
            return;
        }
    }
    for (u32 u = 0; u < uWaypoints; ++u)
        pxNewWaypoints[pusTranslation[u] < uWaypoints ? pusTranslation[u] : u] = s_pxWaypoints[u];
    // Repacks the links in the new waypoint order so that each waypoint's links stay together.
    // With the table {2, 0, 1}, old waypoint 0 becomes the last one and its links move to the end.
    u32 uNext = 0;
    for (u32 u = 0; u < uWaypoints; ++u)
    {
        Kelto_AI_NavVertex& rxWaypoint = pxNewWaypoints[u];
        // The copied waypoint still points into the old link array, so that array has to live
        // until this loop is done.
        const Kelto_AI_NavConnection* pxOld = rxWaypoint.m_pxFirstConnection;
        const u32 uCount = pxOld ? rxWaypoint.m_ucNumConnections : 0;
        rxWaypoint.m_pxFirstConnection = uCount ? pxNewConnections + uNext : nullptr;
        for (u32 k = 0; k < uCount && uNext < uConnections; ++k)
            pxNewConnections[uNext++] = pxOld[k];
    }
    for (u32 u = 0; u < uConnections; ++u)
    {
        // Targets are still old ids here and go through the same table: with {2, 0, 1}, a link to
        // 0 becomes a link to 2.
        const u16 usTarget = pxNewConnections[u].m_usTarget;
        if (usTarget < uWaypoints && pusTranslation[usTarget] < uWaypoints)
            pxNewConnections[u].m_usTarget = pusTranslation[usTarget];
    }
    // Waypoint and link pointers obtained before this call dangle from here on.
    delete[] s_pxWaypoints;
    delete[] s_pxNavConnectionStorage;
    s_pxWaypoints = pxNewWaypoints;
    s_pxNavConnectionStorage = pxNewConnections;
}

u32 Kelto_AI_Nav_BVHCreator::GetNumberOfItems() const
{
    return Kelto_AI_Navigation_System::GetNumberOfWaypoints();
}

void Kelto_AI_Nav_BVHCreator::GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const
{
    const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(static_cast<u16>(uIndex));
    if (!pxWaypoint)
    {
        xOut = Kelto_Bounding_Box();
        return;
    }
    const f32 r = pxWaypoint->GetRadius();
    Kelto_Matrix_3x3 xOrientation;
    Kelto_Maths::OrientationFromNormal(xOrientation, pxWaypoint->GetNormal());
    // A cube of half side r is turned to the waypoint's normal about the origin and then moved to
    // its position. Moving it first would swing it around the origin.
    xOut.Transform(Kelto_Bounding_Box(-r, r, -r, r, -r, r), xOrientation, true);
    xOut += pxWaypoint->GetPosition();
}

void Kelto_AI_Nav_BVHCreator::ReorderItems(const u32* puNewOrder)
{
    const u32 uWaypoints = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance();
    if (!puNewOrder || uWaypoints == 0 || !pxSystem)
        return;
    bool bIdentity = true;
    // An unchanged order skips the copy, so the arrays stay where they are and pointers into them
    // stay valid.
    for (u32 j = 0; j < uWaypoints && bIdentity; ++j)
        bIdentity = puNewOrder[j] == j;
    if (bIdentity)
        return;
    u16* pusTranslation = KELTO_NEW u16[uWaypoints];
    if (!pusTranslation)
    {
        KELTO_ASSERT(false, "Kelto_AI_Nav_BVHCreator::ReorderItems - could not create new translation array");
        return;
    }
    // Starting from the identity keeps a waypoint in place if the new order does not name it.
    for (u32 j = 0; j < uWaypoints; ++j)
        pusTranslation[j] = static_cast<u16>(j);
    // puNewOrder gives the old index for each new place, while TranslateWaypointData wants the new
    // index for each old one, so the table is inverted: {1, 2, 0} becomes {2, 0, 1}.
    for (u32 j = 0; j < uWaypoints; ++j)
        if (puNewOrder[j] < uWaypoints)
            pusTranslation[puNewOrder[j]] = static_cast<u16>(j);
    pxSystem->TranslateWaypointData(pusTranslation);
    delete[] pusTranslation;
}
