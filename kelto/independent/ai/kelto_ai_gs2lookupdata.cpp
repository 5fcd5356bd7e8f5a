/*
 * Maps game-scene waypoints to the GUIDs of the server nodes standing on them. The table is either
 * built by matching live nodes against the navigation waypoints or read from a chunk, and is then
 * queried by waypoint ID. Both routes hand heap-allocated entries to AddEntry, which owns them
 * from then on. Generating replaces the table and also writes the waypoint ID back into the
 * matched nodes, while reading adds to what is already there and touches no node.
 */
#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"

#include <cmath>
#include <vector>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"

namespace
{
// A node stands on a waypoint within a millimetre, upright to the waypoint within 15 degrees.
const f32 fMATCH_DISTANCE_SQUARED = 1.0e-6f;
// The cosine of 15 degrees, compared directly with a dot product, which needs both vectors at unit
// length. A dot of 0.97 (about 14 degrees) matches; 0.96 (about 16 degrees) does not.
const f32 fMATCH_COS_ANGLE = 0.96592583f;
// Two 16-bit values: the waypoint ID and the node count.
const u32 uENTRY_HEADER_BYTES = 4;
const u32 uGUID_BYTES = 4;
} // namespace

Kelto_AI_GS2LookupData::Kelto_AI_GS2LookupData()
    // Waypoint 999 is a key like any other.
    : m_xEntries(LOG2_BINS, true)
{
}

Kelto_AI_GS2LookupData::~Kelto_AI_GS2LookupData()
{
    // This also lets ReadFromChunkStream abandon a half-read block by simply returning, as its
    // local table frees the entries collected so far.
    Clear();
}

void Kelto_AI_GS2LookupData::FreeEntry(Entry* pxEntry)
{
    if (!pxEntry)
        return;
    // Runs for entries without nodes too, so their array pointer must be null.
    delete[] pxEntry->m_puNodeGuids;
    delete pxEntry;
}

void Kelto_AI_GS2LookupData::Clear()
{
    Kelto_HashedList_RemovingIt<Entry> xIt(&m_xEntries);
    while (!xIt.IsFinished())
    {
        Entry* pxEntry = xIt.GetCurrent();
        // Unlinked before being freed, so the list never holds a dangling entry. Removing also
        // moves the iterator on, hence no Next in this loop.
        xIt.RemoveCurrent();
        FreeEntry(pxEntry);
    }
    m_xEntries.Clear();
}

// Takes ownership whatever the result: an entry the list refuses is freed here, so callers must
// not use or free the pointer afterwards.
bool Kelto_AI_GS2LookupData::AddEntry(Entry* pxEntry)
{
    if (!pxEntry)
        return false;
    if (!m_xEntries.AddToList(pxEntry, true))
    {
        FreeEntry(pxEntry);
        return false;
    }
    return true;
}

void Kelto_AI_GS2LookupData::MoveTo(Kelto_AI_GS2LookupData& rxTarget)
{
    // Moving onto itself would put entries back into the list being emptied.
    if (&rxTarget == this)
        return;
    Kelto_HashedList_RemovingIt<Entry> xIt(&m_xEntries);
    while (!xIt.IsFinished())
    {
        Entry* pxEntry = xIt.GetCurrent();
        xIt.RemoveCurrent();
        rxTarget.AddEntry(pxEntry);
    }
}

bool Kelto_AI_GS2LookupData::GenerateGS2LookupData()
{
    Clear();
    Kelto_HashedList<Kelto_ServerNode_GS2Node>& rxNodes = Kelto_ServerNode_GS2Node::GetList();
    {
        Kelto_HashedList_It<Kelto_ServerNode_GS2Node> xIt(&rxNodes, true);
        // Drops IDs from an earlier run, so a node that matches nothing now ends up with the
        // invalid ID.
        for (; !xIt.IsFinished(); xIt.Next())
            xIt.GetCurrent()->SetWaypointID(KELTO_INVALID_WAYPOINT_ID);
    }
    std::vector<Kelto_ServerNode_GS2Node*> axMatched;
    const u16 usNumWaypoints = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    for (u32 uID = 0; uID < usNumWaypoints; ++uID)
    {
        const u16 usID = static_cast<u16>(uID);
        const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usID);
        if (!pxWaypoint || !(pxWaypoint->GetFlags() & Kelto_AI_NavVertex::FLAG_GAMESCENE))
            continue;
        axMatched.clear();
        bool bReported = false;
        Kelto_HashedList_It<Kelto_ServerNode_GS2Node> xIt(&rxNodes, true);
        for (; !xIt.IsFinished(); xIt.Next())
        {
            Kelto_ServerNode_GS2Node* pxNode = xIt.GetCurrent();
            if ((pxNode->GetPosition() - pxWaypoint->GetPosition()).MagnitudeSquared() >= fMATCH_DISTANCE_SQUARED)
                continue;
            // Local up is negative Y here, turned into world space by the node's orientation.
            const Kelto_Vector_3 xUp = pxNode->GetOrientationQuat().RotateVector(Kelto_Vector_3(0.0f, -1.0f, 0.0f));
            if (xUp.Dot(pxWaypoint->GetNormal()) < fMATCH_COS_ANGLE)
                continue;
            if (axMatched.size() >= MAX_NODES_PER_WAYPOINT)
            {
                if (!bReported)
                    KELTO_ASSERTF(false, "GenerateGS2LookupData - too many matching nodes for waypoint %u", uID);
                bReported = true;
                // Nodes past the limit are left out of the entry and do not get this waypoint's
                // ID; the report is made once per waypoint.
                continue;
            }
            axMatched.push_back(pxNode);
        }
        // An entry is made even with no matches, so a lookup can tell a game-scene waypoint
        // without nodes (true, count 0) from an unknown one (false).
        Entry* pxEntry = KELTO_NEW Entry;
        pxEntry->m_usWaypointID = usID;
        pxEntry->m_usNumNodes = static_cast<u16>(axMatched.size());
        if (!axMatched.empty())
        {
            pxEntry->m_puNodeGuids = KELTO_NEW u32[axMatched.size()];
            for (size_t i = 0; i < axMatched.size(); ++i)
            {
                pxEntry->m_puNodeGuids[i] = axMatched[i]->GetGuid();
                // A node matching two waypoints is listed under both, but keeps the ID of the
                // later one.
                axMatched[i]->SetWaypointID(usID);
            }
        }
        AddEntry(pxEntry);
    }
    return true;
}

bool Kelto_AI_GS2LookupData::GetNodesForWaypoint(u16 usWaypointID, const u32*& rpuNodeGuids, u32& ruNumNodes) const
{
    const Entry* pxEntry = m_xEntries.FindEntity(usWaypointID, false);
    if (!pxEntry)
        return false;
    // The array still belongs to the entry, so the pointer must not be used after the table is
    // cleared or regenerated. When nothing is found, both outputs stay untouched.
    rpuNodeGuids = pxEntry->m_puNodeGuids;
    ruNumNodes = pxEntry->m_usNumNodes;
    return true;
}

bool Kelto_AI_GS2LookupData::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Eight bytes cover the version and the entry count.
    if (xStream.GetBytesLeft() < 8)
    {
        KELTO_ASSERT(false, "Kelto_AI_GS2LookupData::ReadFromChunkStream - the chunk ends inside the game-scene lookup");
        return false;
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != STORED_VERSION)
    {
        KELTO_ASSERT(false, "ReadFromChunkStream() - unhandled chunk version.");
        // An unknown version counts as handled: no entry is added, and the bytes after the version
        // stay unread.
        return true;
    }
    s32 iCount = 0;
    xStream >> iCount;
    // The block's entries are collected first, so that a block cut short adds none of them.
    Kelto_AI_GS2LookupData xRead;
    // A zero or negative count reads nothing and succeeds. A count too large for the data is
    // caught by the header test on each pass.
    for (s32 i = 0; i < iCount; ++i)
    {
        if (xStream.GetBytesLeft() < uENTRY_HEADER_BYTES)
        {
            KELTO_ASSERT(false, "Kelto_AI_GS2LookupData::ReadFromChunkStream - the chunk ends inside the game-scene lookup");
            return false;
        }
        u16 usWaypointID = 0;
        u16 usNumNodes = 0;
        xStream >> usWaypointID >> usNumNodes;
        // Tested before allocating, so a bad count cannot cause reads past the chunk: 3 nodes need
        // 12 bytes and fail if 10 are left.
        if (static_cast<u64>(usNumNodes) * uGUID_BYTES > xStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false,
                          "Kelto_AI_GS2LookupData::ReadFromChunkStream - %u nodes of waypoint %u do not fit the %u bytes "
                          "left of the chunk",
                          static_cast<u32>(usNumNodes), static_cast<u32>(usWaypointID), xStream.GetBytesLeft());
            return false;
        }
        Entry* pxEntry = KELTO_NEW Entry;
        pxEntry->m_usWaypointID = usWaypointID;
        pxEntry->m_usNumNodes = usNumNodes;
        if (usNumNodes)
        {
            pxEntry->m_puNodeGuids = KELTO_NEW u32[usNumNodes];
            for (u32 u = 0; u < usNumNodes; ++u)
                xStream >> pxEntry->m_puNodeGuids[u];
        }
        xRead.AddEntry(pxEntry);
    }
    xRead.MoveTo(*this);
    return true;
}
