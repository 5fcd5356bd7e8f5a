#ifndef KELTO_AI_LOFDATA_H
#define KELTO_AI_LOFDATA_H

// Line-of-fire distances the level tools precompute per waypoint: two sets of eight values,
// one per 45-degree horizontal sector counted from +z towards +x, in whole metres. The
// second set is how far a line of fire out of the waypoint stays clear in each sector, so
// two waypoints are tested against each other without casting a ray. Records are indexed
// by waypoint id; an id without a record answers as missing data (not blocked, 0, the zero
// vector).

#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

class Kelto_AI_LOFData
{
public:
    static const u32 NUM_SECTORS = 8;
    static const u32 RECORD_BYTES = 16;
    static const u32 WRITTEN_VERSION = 1001;
    // Counts at or above this are never a level's.
    static const u32 MAX_RECORDS = 0x10000000u;

    struct Record
    {
        u8 m_aucFirstSet[NUM_SECTORS];
        u8 m_aucSecondSet[NUM_SECTORS];
    };
    static_assert(sizeof(Record) == RECORD_BYTES, "a line-of-fire record is 16 bytes of the file");

    Kelto_AI_LOFData();
    virtual ~Kelto_AI_LOFData();
    Kelto_AI_LOFData(const Kelto_AI_LOFData&) = delete;
    Kelto_AI_LOFData& operator=(const Kelto_AI_LOFData&) = delete;

    // One record per waypoint of the navigation system, each in its reset state.
    virtual void Initialise();

    // The object the navigation system made at its initialisation; null before and after.
    static Kelto_AI_LOFData* GetInstance() { return s_pxInstance; }
    static void CreateInstance();
    static void DestroyInstance();

    void Clear();
    // The navigation chunk's block. A block whose records do not fit the bytes left, or that
    // holds more records than uNumWaypoints, is reported and refused (false); a refused block
    // leaves the object as it was.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uNumWaypoints);
    // Against the installed waypoint graph.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    void ReportMemory() const;
    // Hands this object's records to rxTarget (whose own are freed) and leaves this one empty.
    void MoveTo(Kelto_AI_LOFData& rxTarget);

    bool IsValid() const { return m_bValid; }
    u32 GetNumRecords() const { return m_uNumRecords; }
    // Null for an id without a record.
    const Record* GetRecord(u16 usWaypointID) const;
    // For the tools and tests: the record of an id below the count.
    Record* GetRecordForWrite(u16 usWaypointID);

    bool IsLineOfFireBlocked(u16 usBaseID, u16 usThreatID) const;

    static u32 GetSectorOfDirection(const Kelto_Vector_3& xDirection);
    static u32 GetOppositeSector(u32 uSector) { return (uSector + 4) % NUM_SECTORS; }
    static Kelto_Vector_3 GetSectorCentreDirection(u32 uSector);
    static void GetSectorBoundaryDirections(u32 uSector, Kelto_Vector_3& rxFirst, Kelto_Vector_3& rxSecond);

    f32 GetFirstSetValue(u16 usWaypointID, const Kelto_Vector_3& xDirection) const;
    f32 GetSecondSetValue(u16 usWaypointID, const Kelto_Vector_3& xDirection) const;
    f32 GetFirstSetValueBySector(u16 usWaypointID, u32 uSector) const;
    f32 GetSecondSetValueBySector(u16 usWaypointID, u32 uSector) const;
    void GetDirectionOfLowestFirstSetValue(u16 usWaypointID, Kelto_Vector_3& rxDirection) const;
    void GetDirectionOfHighestSecondSetValue(u16 usWaypointID, Kelto_Vector_3& rxDirection) const;

private:
    static Kelto_AI_LOFData* s_pxInstance;

    bool m_bValid;
    u32 m_uNumRecords;
    Record* m_pxRecords;
};

#endif
