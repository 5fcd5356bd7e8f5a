#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/debugging/kelto_assert.h"

static_assert(sizeof(Kelto_Chunk_Navigation) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_Navigation) <= uKELTO_MAX_CHUNKHEADER_SIZE");
static_assert(sizeof(Kelto_Chunk_WaypointingSettings) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_WaypointingSettings) <= uKELTO_MAX_CHUNKHEADER_SIZE");

namespace
{

Kelto_Chunk_NavigationSystem* s_pxNavigationSystem = nullptr;

bool ReadNavigationChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_Navigation::FromHeader(puHeader).Process(xStream);
}
bool ReadWaypointingSettingsChunk(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_WaypointingSettings::FromHeader(puHeader).Process(xStream);
}
const Kelto_Chunk_ReaderRegistrar g_xNavigationRegistrar(KELTO_CHUNK_ID('N', 'A', 'V', '1'), &ReadNavigationChunk);
const Kelto_Chunk_ReaderRegistrar g_xSettingsRegistrar(KELTO_CHUNK_ID('W', 'P', 'S', 'G'), &ReadWaypointingSettingsChunk);

// The loader's stream is not bounded by the chunk: every block is measured before it is read.
bool Fits(const Kelto_Chunk_Stream& xStream, u64 uBytes)
{
    return uBytes <= xStream.GetBytesLeft();
}

bool EndsInside(const char* szBlock)
{
    KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - the chunk ends inside its %s", szBlock);
    return false;
}

// A counted list of fixed-size records that nothing on the server keeps.
bool SkipCountedList(Kelto_Chunk_Stream& xStream, u32 uRecordBytes, const char* szBlock)
{
    if (!Fits(xStream, 4))
        return EndsInside(szBlock);
    u32 uCount = 0;
    xStream >> uCount;
    if (!Fits(xStream, (u64)uCount * uRecordBytes))
        return EndsInside(szBlock);
    xStream.SkipBytes(uCount * uRecordBytes);
    return true;
}

// Padding to a multiple of 4 bytes, when the chunk holds it.
bool SkipPadding(Kelto_Chunk_Stream& xStream)
{
    const u32 uPad = (0u - xStream.GetByteCount()) & 3u;
    if (!Fits(xStream, uPad))
        return false;
    xStream.SkipBytes(uPad);
    return true;
}

u32 WaypointRecordBytes(u32 uVersion)
{
    return 12 + 4 + (uVersion < 11 ? 4 : 0) + 1 + (uVersion < 16 ? 1 : 2) + 2 + (uVersion >= 14 ? 1 : 0);
}

// False for a position or radius that is not a finite number: every distance to the
// waypoint would be NaN and every search through it would go astray.
bool ReadWaypoint(Kelto_Chunk_Stream& xStream, u32 uVersion, Kelto_AI_NavVertex& rxWaypoint)
{
    f32 fRadius = 0.0f;
    xStream >> rxWaypoint.m_xPosition.x >> rxWaypoint.m_xPosition.y >> rxWaypoint.m_xPosition.z >> fRadius;
    const bool bFinite = std::isfinite(rxWaypoint.m_xPosition.x) && std::isfinite(rxWaypoint.m_xPosition.y) &&
                         std::isfinite(rxWaypoint.m_xPosition.z) && std::isfinite(fRadius);
    if (bFinite)
        rxWaypoint.SetRadius(fRadius);
    if (uVersion < 11)
        xStream.SkipBytes(4);
    xStream >> rxWaypoint.m_ucNumConnections;
    if (uVersion < 16)
    {
        u8 ucGroup = 0;
        xStream >> ucGroup;
        rxWaypoint.m_usGroupID = ucGroup;
    }
    else
        xStream >> rxWaypoint.m_usGroupID;
    xStream >> rxWaypoint.m_usFlags;
    if (uVersion >= 14)
        xStream >> rxWaypoint.m_ucNormalIndex;
    return bFinite;
}

// The tools' per-waypoint data and records, dropped.
bool SkipToolsData(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uNumWaypoints, u32 uNumToolsRecords)
{
    const u64 uPerWaypoint = (uVersion < 11 ? 4 : 0) + 2;
    if (!Fits(xStream, uPerWaypoint * uNumWaypoints))
        return EndsInside("tools data");
    xStream.SkipBytes((u32)(uPerWaypoint * uNumWaypoints));
    if (!SkipPadding(xStream) || !Fits(xStream, 4))
        return EndsInside("tools data");
    u32 uCount = 0;
    xStream >> uCount;
    if (uVersion >= 11 && !SkipPadding(xStream))
        return EndsInside("tools data");
    if (!Fits(xStream, (u64)uCount * 2 + (u64)uNumToolsRecords * 16))
        return EndsInside("tools data");
    xStream.SkipBytes(uCount * 2);
    xStream.SkipBytes(uNumToolsRecords * 16);
    return true;
}

bool ReadWaypointTreeFrom(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uNumWaypoints);

// The waypoints' tree of this version: read into the navigation system's BVH (version 21),
// or read and dropped (older trees, which the system rebuilds). The trees' own readers take
// their node counts as far as their stream goes, so they read through a view that ends with
// the chunk.
bool ReadWaypointTree(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uNumWaypoints)
{
    if (xStream.GetFileHandle() == KELTO_INVALID_HANDLE)
        return ReadWaypointTreeFrom(xStream, uVersion, uNumWaypoints);
    Kelto_Chunk_Body_Stream xView(xStream.GetFileHandle(), xStream.GetBytesLeft());
    return ReadWaypointTreeFrom(xView, uVersion, uNumWaypoints) && !xView.HasOverrun();
}

bool ReadWaypointTreeFrom(Kelto_Chunk_Stream& xStream, u32 uVersion, u32 uNumWaypoints)
{
    if (uVersion >= 21)
    {
        Kelto_StaticBVH& rxBVH = s_pxNavigationSystem->GetWaypointBVH();
        rxBVH.Clear();
        return rxBVH.ReadFromChunkStream(xStream, uNumWaypoints);
    }
    if (uVersion == 20)
    {
        Kelto_LBAABB_RunTimeTree xTree;
        return xTree.ReadFromChunkStream(xStream);
    }
    // A bounding box, then per inner node six box codes, two u16 children, a flags byte and
    // a padding byte.
    const u64 uBytes = 24 + (u64)(uNumWaypoints - 1) * 12;
    if (!Fits(xStream, uBytes))
        return EndsInside("waypoint tree");
    xStream.SkipBytes((u32)uBytes);
    return true;
}

// The user-defined waypoints in the navigation system's stored form, stepped over.
bool SkipUserDefinedWaypoints(Kelto_Chunk_Stream& xStream)
{
    if (!Fits(xStream, 8))
        return EndsInside("user-defined waypoints");
    u32 uVersion = 0;
    u32 uCount = 0;
    xStream >> uVersion >> uCount;
    if (uVersion > 1)
    {
        KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (%u)", uVersion);
        return false;
    }
    // Each: u32 version, u32 ID, position, quaternion, u32.
    const u32 uRecordBytes = 4 + 4 + 12 + 16 + 4;
    if (!Fits(xStream, (u64)uCount * uRecordBytes))
        return EndsInside("user-defined waypoints");
    xStream.SkipBytes(uCount * uRecordBytes);
    return true;
}

// Line-of-fire data in its stored form: u32, a presence byte, then a count of 16-byte
// entries (two sets of eight sector bytes).
bool SkipLineOfFireData(Kelto_Chunk_Stream& xStream)
{
    if (!Fits(xStream, 5))
        return EndsInside("line-of-fire data");
    u32 uValue = 0;
    bool bPresent = false;
    xStream >> uValue >> bPresent;
    if (!bPresent)
        return true;
    return SkipCountedList(xStream, 16, "line-of-fire data");
}

// The lookup from waypoints to game-scene nodes: u32 version 1, s32 count, per entry u16
// waypoint ID, u16 n and n u32.
bool SkipSceneNodeLookup(Kelto_Chunk_Stream& xStream)
{
    if (!Fits(xStream, 8))
        return EndsInside("scene-node lookup");
    u32 uVersion = 0;
    s32 iCount = 0;
    xStream >> uVersion >> iCount;
    if (uVersion != 1 || iCount < 0)
    {
        KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - scene-node lookup of version %u with %d entries refused",
                      uVersion, iCount);
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        if (!Fits(xStream, 4))
            return EndsInside("scene-node lookup");
        u16 usWaypoint = 0;
        u16 usCount = 0;
        xStream >> usWaypoint >> usCount;
        if (!Fits(xStream, (u64)usCount * 4))
            return EndsInside("scene-node lookup");
        xStream.SkipBytes((u32)usCount * 4);
    }
    return true;
}

// The blocks after the tree, each measured before anything is published, so a damaged tail
// leaves no half-loaded graph.
bool ReadOptionalBlocks(Kelto_Chunk_NavigationSystem& rxSystem, Kelto_Chunk_Stream& xStream, u32 uVersion,
                        u32 uFlags, u32 uNumWaypoints)
{
    if ((uFlags & Kelto_Chunk_Navigation::FLAG_USER_WAYPOINTS) && !rxSystem.ReadUserDefinedWaypoints(xStream))
        return false;
    if ((uFlags & Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS) && !rxSystem.ReadLanes(xStream))
        return false;
    if ((uFlags & Kelto_Chunk_Navigation::FLAG_8_BYTE_LIST) && !SkipCountedList(xStream, 8, "8-byte list"))
        return false;
    if ((uFlags & Kelto_Chunk_Navigation::FLAG_24_BYTE_LIST) && !SkipCountedList(xStream, 24, "24-byte list"))
        return false;
    if (uVersion >= 18 && !rxSystem.ReadLineOfFireData(xStream, uNumWaypoints))
        return false;
    if (uVersion >= 19 && !rxSystem.ReadGameSceneLookup(xStream))
        return false;
    return true;
}

} // namespace

bool Kelto_Chunk_NavigationSystem::ReadUserDefinedWaypoints(Kelto_Chunk_Stream& xStream)
{
    return SkipUserDefinedWaypoints(xStream);
}

bool Kelto_Chunk_NavigationSystem::ReadLanes(Kelto_Chunk_Stream&)
{
    return false;
}

bool Kelto_Chunk_NavigationSystem::ReadLineOfFireData(Kelto_Chunk_Stream& xStream, u32)
{
    return SkipLineOfFireData(xStream);
}

bool Kelto_Chunk_NavigationSystem::ReadGameSceneLookup(Kelto_Chunk_Stream& xStream)
{
    return SkipSceneNodeLookup(xStream);
}

void Kelto_Chunk_NavigationSystem::Install(Kelto_Chunk_NavigationSystem* pxSystem)
{
    s_pxNavigationSystem = pxSystem;
}

Kelto_Chunk_NavigationSystem* Kelto_Chunk_NavigationSystem::GetInstance()
{
    return s_pxNavigationSystem;
}

Kelto_Chunk_Navigation Kelto_Chunk_Navigation::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_Navigation xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_Navigation::Process(Kelto_Chunk_Stream& xStream) const
{
    Kelto_Chunk_NavigationSystem* pxSystem = s_pxNavigationSystem;
    if (!pxSystem)
    {
        KELTO_ASSERT(false, "Navigation System Instance missing, this is bad.\n");
        return false;
    }
    if (pxSystem->HasNavigationData())
    {
        KELTO_ASSERT(false, "Kelto_Chunk_Navigation::Process - already loaded navigation data");
        return false;
    }
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > NEWEST_VERSION)
    {
        KELTO_ASSERT(false, "Kelto_Chunk_Navigation::Process - navigation chunk version is too new. You need a new executable.");
        return false;
    }
    if (uVersion < OLDEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unsupported version %i. Must be greater than or equal to 17.", (int)uVersion);
        return false;
    }
    const u32 uNumWaypoints = m_uNumWaypoints;
    // Waypoint ids are 16 bits and 0xFFFF names no waypoint.
    if (uNumWaypoints >= 0xFFFFu)
    {
        KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - %u waypoints, at most 65534 can be kept", uNumWaypoints);
        return false;
    }

    Kelto_Chunk_NavigationStorage xStorage;
    if (uNumWaypoints > 0)
    {
        if (!Fits(xStream, (u64)uNumWaypoints * WaypointRecordBytes(uVersion) + 4))
        {
            KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - %u waypoint records do not fit the %u bytes left of the chunk",
                          uNumWaypoints, xStream.GetBytesLeft());
            return false;
        }
        xStorage.m_axWaypoints.resize(uNumWaypoints);
        for (u32 u = 0; u < uNumWaypoints; ++u)
        {
            if (!ReadWaypoint(xStream, uVersion, xStorage.m_axWaypoints[u]))
            {
                KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - waypoint %u has a position or radius that is not a finite number", u);
                return false;
            }
        }

        u32 uNumConnections = 0;
        xStream >> uNumConnections;
        if (uNumConnections >= MAX_CONNECTIONS)
        {
            KELTO_ASSERT(uNumConnections < 65536 * 32, "num connections looks too big, aborting");
            return false;
        }
        // A stored connection is its target, its flags and its length.
        if (!Fits(xStream, (u64)uNumConnections * 8))
        {
            KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - %u connection records do not fit the %u bytes left of the chunk",
                          uNumConnections, xStream.GetBytesLeft());
            return false;
        }
        xStorage.m_axConnections.resize(uNumConnections);
        for (u32 u = 0; u < uNumConnections; ++u)
        {
            Kelto_AI_NavConnection& rxConnection = xStorage.m_axConnections[u];
            f32 fLength = 0.0f;
            xStream >> rxConnection.m_usTarget >> rxConnection.m_usFlags >> fLength;
            // Nothing blocks a link until the level runs.
            rxConnection.m_usFlags &= (u16)~Kelto_AI_NavConnection::FLAG_BLOCKED;
            rxConnection.SetLength(fLength);
            if (rxConnection.m_usTarget >= uNumWaypoints)
            {
                KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - connection %u leads to waypoint %u of %u", u,
                              (u32)rxConnection.m_usTarget, uNumWaypoints);
                return false;
            }
        }
        xStorage.m_aucWeights.assign(uNumWaypoints, 0);
    }

    if (m_uNumToolsRecords > 0 && !SkipToolsData(xStream, uVersion, uNumWaypoints, m_uNumToolsRecords))
        return false;

    // Each waypoint owns the next of the connections, in waypoint order; a count that runs
    // past them would point outside the array.
    u64 uFirst = 0;
    for (Kelto_AI_NavVertex& rxWaypoint : xStorage.m_axWaypoints)
    {
        if (rxWaypoint.m_ucNumConnections == 0)
            continue;
        if (uFirst + rxWaypoint.m_ucNumConnections > xStorage.m_axConnections.size())
        {
            KELTO_ASSERTF(false, "Kelto_Chunk_Navigation::Process - the waypoints own %llu connections, the chunk holds %u",
                          (unsigned long long)(uFirst + rxWaypoint.m_ucNumConnections),
                          (u32)xStorage.m_axConnections.size());
            return false;
        }
        rxWaypoint.m_pxFirstConnection = &xStorage.m_axConnections[uFirst];
        uFirst += rxWaypoint.m_ucNumConnections;
    }

    if (uNumWaypoints > 0 && !ReadWaypointTree(xStream, uVersion, uNumWaypoints))
    {
        pxSystem->GetWaypointBVH().Clear();
        return false;
    }
    if (!ReadOptionalBlocks(*pxSystem, xStream, uVersion, m_xHeader.m_uFlags, uNumWaypoints))
    {
        pxSystem->DiscardOptionalBlocks();
        // The tree read above belongs to the graph that is now refused.
        pxSystem->GetWaypointBVH().Clear();
        return false;
    }

    xStorage.m_bLoaded = uNumWaypoints > 0;
    pxSystem->PublishStorage(std::move(xStorage));
    if (uVersion < 21)
        pxSystem->BuildWaypointBVH();
    return true;
}

Kelto_Chunk_WaypointingSettings Kelto_Chunk_WaypointingSettings::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_WaypointingSettings xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_WaypointingSettings::Process(Kelto_Chunk_Stream& xStream) const
{
    const u32 uVersion = m_xHeader.m_uVersion;
    if (uVersion > 3)
    {
        KELTO_ASSERTF(false, "Kelto_Chunk_WaypointingSettings::Process - unknown chunk version (%d)", (int)uVersion);
        return false;
    }
    const u32 uBools = (uVersion == 0 || uVersion == 3) ? 2 : 1;
    if (!Fits(xStream, uBools + 7 * 4))
    {
        KELTO_ASSERT(false, "Kelto_Chunk_WaypointingSettings::Process - the chunk ends inside its settings");
        return false;
    }
    xStream.SkipBytes(uBools);
    f32 afValues[7] = {};
    for (f32& f : afValues)
        xStream >> f;
    // The navigation system's clearance, the only setting the server keeps.
    if (s_pxNavigationSystem)
        s_pxNavigationSystem->SetWaypointingDistance(afValues[1]);
    return true;
}
