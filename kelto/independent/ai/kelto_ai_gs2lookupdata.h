#ifndef KELTO_AI_GS2LOOKUPDATA_H
#define KELTO_AI_GS2LOOKUPDATA_H

// Which game-scene nodes stand on which waypoint: movement that has reached a waypoint finds
// the node to play there, and each node knows its waypoint. The level tools generate the
// table and the navigation chunk carries it; the navigation system owns one and empties it
// with the level.

#include "kelto/independent/core/kelto_hashedlist.h"

class Kelto_Chunk_Stream;

class Kelto_AI_GS2LookupData
{
public:
    static const u32 LOG2_BINS = 6;
    static const u32 STORED_VERSION = 1;
    static const u32 MAX_NODES_PER_WAYPOINT = 128;

    struct Entry
    {
        u16 m_usWaypointID = 0;
        u16 m_usNumNodes = 0;
        u32* m_puNodeGuids = nullptr;

        // The hashed list's key.
        u32 GetGuid() const { return m_usWaypointID; }
        bool IsMarkedForDestruction() const { return false; }
    };

    Kelto_AI_GS2LookupData();
    virtual ~Kelto_AI_GS2LookupData();
    Kelto_AI_GS2LookupData(const Kelto_AI_GS2LookupData&) = delete;
    Kelto_AI_GS2LookupData& operator=(const Kelto_AI_GS2LookupData&) = delete;

    // Rebuilds the table from the loaded waypoints flagged as game-scene waypoints and the
    // game-scene nodes standing on them, and tells each node its waypoint.
    virtual bool GenerateGS2LookupData();
    // False, with the outputs untouched, for a waypoint without an entry.
    virtual bool GetNodesForWaypoint(u16 usWaypointID, const u32*& rpuNodeGuids, u32& ruNumNodes) const;
    // Adds the block's entries; an entry whose waypoint already has one is reported and
    // dropped. False (after a report) when the entries run past the chunk: the entries read
    // from it are then dropped, and what the table held stays.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    void Clear();
    u32 GetNumEntries() const { return m_xEntries.GetNumEntries(); }
    // Moves every entry into rxTarget, through its duplicate check; leaves this table empty.
    void MoveTo(Kelto_AI_GS2LookupData& rxTarget);
    // Takes the entry and its GUID array; false (the entry freed) when its waypoint has one.
    bool AddEntry(Entry* pxEntry);

private:
    static void FreeEntry(Entry* pxEntry);

    Kelto_HashedList<Entry> m_xEntries;
};

#endif
