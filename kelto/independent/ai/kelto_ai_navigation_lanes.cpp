// The navigation chunk's optional records: user-defined waypoints and lanes. The server keeps
// none of them; they are read to keep the chunk in step and to advance each class's next id.

#include "kelto/independent/ai/kelto_ai_navigation_system.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"

// The counters are class-wide, so all systems in the process share them. A read raises a counter
// and does not lower it, and a record that is later discarded leaves it raised.
u32 Kelto_AI_Navigation_System::UserDefinedWaypoint::s_uNextID = 0;
u32 Kelto_AI_Navigation_System::WaypointLanePoint::s_uNextID = 0;
u32 Kelto_AI_Navigation_System::WaypointLaneLink::s_uNextID = 0;
u32 Kelto_AI_Navigation_System::WaypointLaneStructure::s_uNextID = 0;

namespace
{
// Taken off a record's size once its version word has been read, because the bytes left no longer
// include that word.
const u32 uVERSION_BYTES = 4;
const u32 uCOUNT_BYTES = 4;
// The lane block must match this version exactly, while the user waypoint block takes any version
// up to its newest.
const u32 uLANE_BLOCK_VERSION = 1;
const u32 uNEWEST_USER_WAYPOINT_BLOCK_VERSION = 1;

// At least one beyond the id read, without wrapping past the largest.
void RaiseNextID(u32& ruNext, u32 uReadID)
{
    // With the counter at 5, an id of 9 raises it to 10 and an id of 3 leaves it at 5. An id of
    // 0xFFFFFFFF raises it to 0xFFFFFFFF, where adding one would give 0 and the counter would miss
    // the id altogether.
    const u32 uBeyond = uReadID == 0xFFFFFFFFu ? uReadID : uReadID + 1;
    if (ruNext < uBeyond)
        ruNext = uBeyond;
}

// Returns false so that a reader can report and fail in one return statement.
// ReportBadBlockVersion works the same way.
bool ReportRecordCutShort(const char* szClass)
{
    KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::%s::ReadFromChunkStream - the chunk ends inside the record",
                  szClass);
    return false;
}

bool ReportBadBlockVersion(u32 uVersion)
{
    KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (%u)", uVersion);
    return false;
}

// Reads one u32 after checking that it is there. The block readers use it for their version words
// too, as those have the same size. On failure ruCount keeps the value it came with.
bool ReadCount(Kelto_Chunk_Stream& xStream, u32& ruCount)
{
    if (xStream.GetBytesLeft() < uCOUNT_BYTES)
    {
        KELTO_ASSERT(false, "Kelto_AI_Navigation_System::ReadFromChunkStream - the chunk ends inside a record count");
        return false;
    }
    xStream >> ruCount;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// The records

bool Kelto_AI_Navigation_System::UserDefinedWaypoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // One check up front covers the version word and all the fields, so the reads below need none
    // of their own.
    if (xStream.GetBytesLeft() < RECORD_BYTES)
        return ReportRecordCutShort("UserDefinedWaypoint");
    u32 uVersion = 0;
    xStream >> uVersion;
    // An unknown version has an unknown length, so the record cannot be stepped over and the read
    // has to fail.
    if (uVersion != 0)
    {
        KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::UserDefinedWaypoint::ReadFromChunkStream - bad chunk version (%u)",
                      uVersion);
        return false;
    }
    // The fields carry no tags, so this order has to stay the same as in WriteToChunkStream.
    xStream >> m_uID >> m_xPosition >> m_xOrientation.x >> m_xOrientation.y >> m_xOrientation.z >> m_xOrientation.w >>
        m_uValue;
    if (s_uNextID < m_uID)
        s_uNextID = m_uID;
    return true;
}

void Kelto_AI_Navigation_System::UserDefinedWaypoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The leading 0u is the version word, the one value ReadFromChunkStream accepts. Changing the
    // fields means changing both methods and RECORD_BYTES together.
    xStream << 0u << static_cast<unsigned int>(m_uID) << m_xPosition << m_xOrientation.x << m_xOrientation.y
            << m_xOrientation.z << m_xOrientation.w << static_cast<unsigned int>(m_uValue);
}

bool Kelto_AI_Navigation_System::WaypointLanePoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    if (xStream.GetBytesLeft() < RECORD_BYTES)
        return ReportRecordCutShort("WaypointLanePoint");
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != 0)
    {
        KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::WaypointLanePoint::ReadFromChunkStream - bad chunk version (%u)",
                      uVersion);
        return false;
    }
    // The second word is not interpreted here; it is kept so that WriteToChunkStream can put it
    // back in the same place.
    xStream >> m_uID >> m_uSecondWord >> m_xPosition >> m_xDirection;
    RaiseNextID(s_uNextID, m_uID);
    return true;
}

void Kelto_AI_Navigation_System::WaypointLanePoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 0u << static_cast<unsigned int>(m_uID) << static_cast<unsigned int>(m_uSecondWord) << m_xPosition
            << m_xDirection;
}

bool Kelto_AI_Navigation_System::WaypointLaneLink::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // A link has no fixed size because its shape's track follows the ids. This check covers the
    // smallest record, and ReadTrack decides whether the rest can be read.
    if (xStream.GetBytesLeft() < MIN_RECORD_BYTES)
        return ReportRecordCutShort("WaypointLaneLink");
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != 0)
    {
        KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::WaypointLaneLink::ReadFromChunkStream - bad chunk version (%u)",
                      uVersion);
        return false;
    }
    xStream >> m_uID >> m_uSecondWord >> m_uPointID1 >> m_uPointID2;
    RaiseNextID(s_uNextID, m_uID);
    // By now the ids are read and the counter is raised, so a track that fails leaves the link
    // half filled. ReadPendingRecords deletes such a link.
    return m_xShape.ReadTrack(xStream);
}

void Kelto_AI_Navigation_System::WaypointLaneLink::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << 0u << static_cast<unsigned int>(m_uID) << static_cast<unsigned int>(m_uSecondWord)
            << static_cast<unsigned int>(m_uPointID1) << static_cast<unsigned int>(m_uPointID2);
    // The shape goes last because the reader takes the four words first and leaves the rest to
    // ReadTrack.
    m_xShape.WriteToChunkStream(xStream);
}

void Kelto_AI_Navigation_System::WaypointLaneLink::SetPointIDs(u32 uFirst, u32 uSecond)
{
    // Zero in both members stands for not set yet. A link read with ids 4 and 9 already counts as
    // set and trips the assertion.
    KELTO_ASSERT(m_uPointID1 == 0 && m_uPointID2 == 0, "Setting Point ID twice is illegal");
    m_uPointID1 = uFirst;
    m_uPointID2 = uSecond;
}

bool Kelto_AI_Navigation_System::WaypointLaneStructure::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version is not known yet, so the first check uses the version 0 size, the smallest
    // record there is. The second check below covers what version 1 adds.
    if (xStream.GetBytesLeft() < RECORD_BYTES_V0)
        return ReportRecordCutShort("WaypointLaneStructure");
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > WRITTEN_VERSION)
    {
        KELTO_ASSERTF(false,
                      "Kelto_AI_Navigation_System::WaypointLaneStructure::ReadFromChunkStream - bad chunk version (%u)",
                      uVersion);
        return false;
    }
    // Version 1 adds the second flag and value.
    const u32 uSecondPair = uVersion >= 1 ? 5 : 0;
    // The version word is already consumed, hence the subtraction, and the second pair adds five
    // bytes. Version 0 needs RECORD_BYTES_V0 - 4 more bytes and version 1 needs RECORD_BYTES_V0 +
    // 1. Without this check, a version 1 record cut off near its end would pass the first one.
    if (xStream.GetBytesLeft() < RECORD_BYTES_V0 - uVERSION_BYTES + uSecondPair)
        return ReportRecordCutShort("WaypointLaneStructure");
    xStream >> m_uID >> m_bFlag1 >> m_fValue1;
    // The second pair sits between the first pair and the third flag, so it has to be read here
    // and not at the end. For version 0 both members keep the values they were constructed with.
    if (uVersion >= 1)
        xStream >> m_bFlag2 >> m_fValue2;
    xStream >> m_bFlag3;
    RaiseNextID(s_uNextID, m_uID);
    return true;
}

void Kelto_AI_Navigation_System::WaypointLaneStructure::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The newest layout is written whatever version was read, so a version 0 structure comes out
    // five bytes longer.
    xStream << static_cast<unsigned int>(WRITTEN_VERSION) << static_cast<unsigned int>(m_uID) << m_bFlag1 << m_fValue1
            << m_bFlag2 << m_fValue2 << m_bFlag3;
}

// ---------------------------------------------------------------------------
// The base system's factories and sinks

Kelto_AI_Navigation_System::UserDefinedWaypoint* Kelto_AI_Navigation_System::CreateUserDefinedWaypoint()
{
    // ReadPendingRecords calls the factories through a member pointer. A null result is allowed
    // and makes the block fail.
    return KELTO_NEW UserDefinedWaypoint();
}

// Ownership comes with the pointer: AddPendingRecords does not touch a record after handing it
// over, so an Add has to keep it or delete it. The same holds for the three lane sinks.
void Kelto_AI_Navigation_System::AddUserDefinedWaypoint(UserDefinedWaypoint* pxWaypoint)
{
    delete pxWaypoint;
}

Kelto_AI_Navigation_System::WaypointLanePoint* Kelto_AI_Navigation_System::CreateWaypointLanePoint()
{
    return KELTO_NEW WaypointLanePoint();
}

void Kelto_AI_Navigation_System::AddWaypointLanePoint(WaypointLanePoint* pxPoint)
{
    delete pxPoint;
}

Kelto_AI_Navigation_System::WaypointLaneLink* Kelto_AI_Navigation_System::CreateWaypointLaneLink()
{
    return KELTO_NEW WaypointLaneLink();
}

void Kelto_AI_Navigation_System::AddWaypointLaneLink(WaypointLaneLink* pxLink)
{
    delete pxLink;
}

Kelto_AI_Navigation_System::WaypointLaneStructure* Kelto_AI_Navigation_System::CreateWaypointLaneStructure()
{
    return KELTO_NEW WaypointLaneStructure();
}

void Kelto_AI_Navigation_System::AddWaypointLaneStructure(WaypointLaneStructure* pxStructure)
{
    delete pxStructure;
}

// ---------------------------------------------------------------------------
// The blocks

template <class Record>
bool Kelto_AI_Navigation_System::ReadPendingRecords(Kelto_Chunk_Stream& xStream, u32 uCount, u32 uMinBytes,
                                                    PendingKind eKind, Record* (Kelto_AI_Navigation_System::*pfnCreate)(),
                                                    std::vector<PendingRecord>& rxInto)
{
    // The product is taken in 64 bits: 0x10000000 records of 16 bytes would wrap to 0 in 32 bits
    // and pass. The check also keeps a bad count from creating far more records than the chunk
    // could hold.
    if (static_cast<u64>(uCount) * uMinBytes > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Kelto_AI_Navigation_System::ReadFromChunkStream - %u records do not fit the %u bytes left of "
                             "the chunk",
                      uCount, xStream.GetBytesLeft());
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        Record* pxRecord = (this->*pfnCreate)();
        if (!pxRecord)
            return false;
        // A record read out of step would leave every later one out of step: the block stops.
        if (!pxRecord->ReadFromChunkStream(xStream))
        {
            // This record is not in rxInto yet, so the caller's clean-up would miss it. The
            // records before it stay in rxInto, and the caller deletes them.
            delete pxRecord;
            return false;
        }
        rxInto.push_back({eKind, pxRecord});
    }
    return true;
}

bool Kelto_AI_Navigation_System::ReadUserDefinedWaypointsFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    u32 uCount = 0;
    if (!ReadCount(xStream, uVersion))
        return false;
    // Versions 0 and 1 hold the same records.
    if (uVersion > uNEWEST_USER_WAYPOINT_BLOCK_VERSION)
        return ReportBadBlockVersion(uVersion);
    // Records gather in a local list first, so a block that fails halfway leaves
    // m_axPendingRecords as it was.
    std::vector<PendingRecord> axRead;
    const bool bRead = ReadCount(xStream, uCount) &&
                       ReadPendingRecords(xStream, uCount, UserDefinedWaypoint::RECORD_BYTES,
                                          PENDING_USER_DEFINED_WAYPOINT,
                                          &Kelto_AI_Navigation_System::CreateUserDefinedWaypoint, axRead);
    if (!bRead)
    {
        for (PendingRecord& rxPending : axRead)
            delete rxPending.m_pxRecord;
        return false;
    }
    // The raw pointers are copied and the member list owns the records from here on; the local
    // vector frees none of them when it goes.
    m_axPendingRecords.insert(m_axPendingRecords.end(), axRead.begin(), axRead.end());
    return true;
}

bool Kelto_AI_Navigation_System::ReadLanesFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!ReadCount(xStream, uVersion))
        return false;
    if (uVersion != uLANE_BLOCK_VERSION)
        return ReportBadBlockVersion(uVersion);
    std::vector<PendingRecord> axRead;
    u32 uPoints = 0;
    u32 uLinks = 0;
    u32 uStructures = 0;
    // Points, links and structures follow one another, each list after its own count. The && chain
    // stops at the first failure, so no count is used unless it was read, and the block is taken
    // whole or not at all.
    const bool bRead =
        ReadCount(xStream, uPoints) &&
        ReadPendingRecords(xStream, uPoints, WaypointLanePoint::RECORD_BYTES, PENDING_LANE_POINT,
                           &Kelto_AI_Navigation_System::CreateWaypointLanePoint, axRead) &&
        ReadCount(xStream, uLinks) &&
        ReadPendingRecords(xStream, uLinks, WaypointLaneLink::MIN_RECORD_BYTES, PENDING_LANE_LINK,
                           &Kelto_AI_Navigation_System::CreateWaypointLaneLink, axRead) &&
        ReadCount(xStream, uStructures) &&
        ReadPendingRecords(xStream, uStructures, WaypointLaneStructure::RECORD_BYTES_V0, PENDING_LANE_STRUCTURE,
                           &Kelto_AI_Navigation_System::CreateWaypointLaneStructure, axRead);
    if (!bRead)
    {
        for (PendingRecord& rxPending : axRead)
            delete rxPending.m_pxRecord;
        return false;
    }
    m_axPendingRecords.insert(m_axPendingRecords.end(), axRead.begin(), axRead.end());
    return true;
}

void Kelto_AI_Navigation_System::AddPendingRecords()
{
    // Taken first: an Add may read another chunk.
    std::vector<PendingRecord> axPending;
    axPending.swap(m_axPendingRecords);
    // Records go out in the order they were read. Within a lane block the points therefore reach
    // their sink before the links, and the links before the structures.
    for (PendingRecord& rxPending : axPending)
    {
        // The stored kind is what makes each cast valid, so it must match the factory that made
        // the record. A new kind needs a case here, or its records are dropped without being
        // deleted.
        switch (rxPending.m_eKind)
        {
        case PENDING_USER_DEFINED_WAYPOINT:
            AddUserDefinedWaypoint(static_cast<UserDefinedWaypoint*>(rxPending.m_pxRecord));
            break;
        case PENDING_LANE_POINT:
            AddWaypointLanePoint(static_cast<WaypointLanePoint*>(rxPending.m_pxRecord));
            break;
        case PENDING_LANE_LINK:
            AddWaypointLaneLink(static_cast<WaypointLaneLink*>(rxPending.m_pxRecord));
            break;
        case PENDING_LANE_STRUCTURE:
            AddWaypointLaneStructure(static_cast<WaypointLaneStructure*>(rxPending.m_pxRecord));
            break;
        }
    }
}

void Kelto_AI_Navigation_System::DiscardPendingRecords()
{
    for (PendingRecord& rxPending : m_axPendingRecords)
        delete rxPending.m_pxRecord;
    // The destructor discards once more, so pointers left in the list would be deleted twice.
    m_axPendingRecords.clear();
}

u32 Kelto_AI_Navigation_System::GetNumPendingRecords() const
{
    return static_cast<u32>(m_axPendingRecords.size());
}
