#ifndef KELTO_CHUNK_NAVIGATION_H
#define KELTO_CHUNK_NAVIGATION_H

// "NAV1": the level's AI navigation graph (waypoints, the directed connections between
// them, the waypoints' bounding-volume hierarchy, line-of-fire data and the lookup from
// waypoints to game-scene nodes). "WPSG": waypointing settings, of which one value is kept.
// Both read the loader's stream and hand what they keep to the AI navigation system through
// Kelto_Chunk_NavigationSystem, which the navigation system installs; without it the graph
// chunk is refused.

#include <vector>

#include "kelto/independent/ai/kelto_ai_navvertex.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

class Kelto_StaticBVH;

// The static storage one "NAV1" chunk fills: waypoints, connections (each waypoint's
// first-connection pointer points into m_axConnections), a weight byte per waypoint.
struct Kelto_Chunk_NavigationStorage
{
    std::vector<Kelto_AI_NavVertex> m_axWaypoints;
    std::vector<Kelto_AI_NavConnection> m_axConnections;
    std::vector<u8> m_aucWeights;
    bool m_bLoaded = false;
};

// What the readers need of the AI navigation system (Kelto_AI_Navigation_System), which
// installs itself here while it runs.
class Kelto_Chunk_NavigationSystem
{
public:
    virtual ~Kelto_Chunk_NavigationSystem() {}
    // A waypoint array exists already.
    virtual bool HasNavigationData() const = 0;
    // The waypoint BVH the chunk reads (version 21) or the system builds.
    virtual Kelto_StaticBVH& GetWaypointBVH() = 0;
    // Takes the storage; the waypoint count is kept as 16 bits.
    virtual void PublishStorage(Kelto_Chunk_NavigationStorage&& rxStorage) = 0;
    // Builds the BVH of a graph that carries none; the waypoints keep the file's ids.
    virtual void BuildWaypointBVH() = 0;
    virtual void SetWaypointingDistance(f32 fDistance) = 0;

    // The chunk's optional blocks, each read and measured before anything of the chunk is
    // published; false refuses the chunk. What they read is published with the storage, or
    // dropped by DiscardOptionalBlocks when the chunk is refused after them. A system that
    // keeps none of them steps over the blocks of fixed-size records and refuses lane blocks,
    // whose records it cannot measure without reading them.
    virtual bool ReadUserDefinedWaypoints(Kelto_Chunk_Stream& xStream);
    virtual bool ReadLanes(Kelto_Chunk_Stream& xStream);
    // uNumWaypoints: the chunk's own waypoint count, which the records must not exceed.
    virtual bool ReadLineOfFireData(Kelto_Chunk_Stream& xStream, u32 uNumWaypoints);
    virtual bool ReadGameSceneLookup(Kelto_Chunk_Stream& xStream);
    virtual void DiscardOptionalBlocks() {}

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_NavigationSystem* pxSystem);
    static Kelto_Chunk_NavigationSystem* GetInstance();
};

struct Kelto_Chunk_Navigation
{
    static const u32 RECORD_SIZE = 24;
    static const u32 OLDEST_VERSION = 17;
    static const u32 NEWEST_VERSION = 21;
    static const u32 MAX_CONNECTIONS = 65536u * 32u;
    // Header flags.
    static const u32 FLAG_USER_WAYPOINTS = 1u << 0;
    static const u32 FLAG_24_BYTE_LIST = 1u << 1;
    static const u32 FLAG_8_BYTE_LIST = 1u << 2;
    static const u32 FLAG_NAVIGATION_LISTS = 1u << 3;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uNumWaypoints;
    u32 m_uNumToolsRecords;

    static Kelto_Chunk_Navigation FromHeader(const u32* puHeader);
    // False when refused (version, a second graph, counts, links or optional blocks the chunk
    // cannot hold); nothing is published then.
    bool Process(Kelto_Chunk_Stream& xStream) const;
};
static_assert(sizeof(Kelto_Chunk_Navigation) == 24, "the navigation record is 24 bytes of the file");

struct Kelto_Chunk_WaypointingSettings
{
    static const u32 RECORD_SIZE = 16;

    Kelto_Chunk_Header m_xHeader;

    static Kelto_Chunk_WaypointingSettings FromHeader(const u32* puHeader);
    bool Process(Kelto_Chunk_Stream& xStream) const;
};

#endif
