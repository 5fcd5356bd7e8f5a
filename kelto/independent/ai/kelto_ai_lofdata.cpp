/*
 * Keeps one block of sector distances per waypoint and answers direction and line-of-fire queries
 * from it. The records come from a chunk, from Initialise in a reset state, or from another object
 * through MoveTo. The object owns the array, so each of these routes frees the old one. A query
 * turns its direction into a sector number, fetches the record by waypoint id and reads bytes from
 * it. IsLineOfFireBlocked also takes waypoint positions from the navigation system, so the records
 * have to belong to the graph installed there.
 */
#include "kelto/independent/ai/kelto_ai_lofdata.h"

#include <cmath>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

Kelto_AI_LOFData* Kelto_AI_LOFData::s_pxInstance = nullptr;

namespace
{
// Slightly above the sine of 45 degrees (0.7071068), so rounding in the normalise cannot tip an
// exact diagonal across the limit: in GetSectorOfDirection the four diagonals land in sectors 1,
// 2, 5 and 6.
const f32 fSECTOR_EDGE = 0.70711f;
// The largest value a byte holds, so a sector still in its reset state loses to one with a smaller
// value when the lowest is sought.
const u8 ucRESET_FIRST = 255;
// With 0 here IsLineOfFireBlocked reports any distance that rounds to 1 or more as blocked until
// real values are written.
const u8 ucRESET_SECOND = 0;

// The direction each sector starts at, turning from +z towards +x.
const Kelto_Vector_3 s_axBoundaries[Kelto_AI_LOFData::NUM_SECTORS] = {
    Kelto_Vector_3(0.0f, 0.0f, 1.0f),           Kelto_Vector_3(fSECTOR_EDGE, 0.0f, fSECTOR_EDGE),
    Kelto_Vector_3(1.0f, 0.0f, 0.0f),           Kelto_Vector_3(fSECTOR_EDGE, 0.0f, -fSECTOR_EDGE),
    Kelto_Vector_3(0.0f, 0.0f, -1.0f),          Kelto_Vector_3(-fSECTOR_EDGE, 0.0f, -fSECTOR_EDGE),
    Kelto_Vector_3(-1.0f, 0.0f, 0.0f),          Kelto_Vector_3(-fSECTOR_EDGE, 0.0f, fSECTOR_EDGE),
};

void ResetRecord(Kelto_AI_LOFData::Record& rxRecord)
{
    for (u32 u = 0; u < Kelto_AI_LOFData::NUM_SECTORS; ++u)
    {
        rxRecord.m_aucFirstSet[u] = ucRESET_FIRST;
        rxRecord.m_aucSecondSet[u] = ucRESET_SECOND;
    }
}
} // namespace

Kelto_AI_LOFData::Kelto_AI_LOFData() : m_bValid(false), m_uNumRecords(0), m_pxRecords(nullptr) {}

Kelto_AI_LOFData::~Kelto_AI_LOFData()
{
    Clear();
}

void Kelto_AI_LOFData::CreateInstance()
{
    if (!s_pxInstance)
        s_pxInstance = KELTO_NEW Kelto_AI_LOFData();
}

void Kelto_AI_LOFData::DestroyInstance()
{
    Kelto_AI_LOFData* pxInstance = s_pxInstance;
    // Nulled before the object goes, so GetInstance does not hand out an object whose records are
    // being freed.
    s_pxInstance = nullptr;
    if (pxInstance)
        pxInstance->Clear();
    delete pxInstance;
}

// Deleting a null array does nothing, so a repeated call has no effect; the destructor makes one
// after DestroyInstance has already cleared the object.
void Kelto_AI_LOFData::Clear()
{
    delete[] m_pxRecords;
    m_pxRecords = nullptr;
    m_uNumRecords = 0;
    m_bValid = false;
}

void Kelto_AI_LOFData::Initialise()
{
    Clear();
    const u32 uCount = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    if (uCount)
    {
        // Record has no initialisers, so the bytes of a new array are undefined until ResetRecord
        // fills them.
        m_pxRecords = KELTO_NEW Record[uCount];
        for (u32 u = 0; u < uCount; ++u)
            ResetRecord(m_pxRecords[u]);
    }
    m_uNumRecords = uCount;
    // Valid even with no waypoints: the count is then 0 and the array null, which is why the
    // queries test the pointer and not this flag.
    m_bValid = true;
}

void Kelto_AI_LOFData::MoveTo(Kelto_AI_LOFData& rxTarget)
{
    // Moving onto itself would free the records in the Clear below and lose them.
    if (&rxTarget == this)
        return;
    rxTarget.Clear();
    rxTarget.m_bValid = m_bValid;
    rxTarget.m_uNumRecords = m_uNumRecords;
    rxTarget.m_pxRecords = m_pxRecords;
    // Ownership has passed on; keeping the pointer would make both destructors delete the same
    // array.
    m_pxRecords = nullptr;
    m_uNumRecords = 0;
    m_bValid = false;
}

bool Kelto_AI_LOFData::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    return ReadFromChunkStream(xStream, Kelto_AI_Navigation_System::GetNumberOfWaypoints());
}

bool Kelto_AI_LOFData::ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uNumWaypoints)
{
    // Four bytes of version and one of flag have to be there before either is read.
    if (xStream.GetBytesLeft() < 5)
    {
        KELTO_ASSERT(false, "Kelto_AI_LOFData::ReadFromChunkStream - the chunk ends inside the line-of-fire data");
        return false;
    }
    u32 uVersion = 0;
    bool bValid = false;
    // Every version is read the same way.
    xStream >> uVersion >> bValid;
    // A block written without valid data ends after the flag. Reading it is a success that empties
    // the object, unlike a refused block.
    if (!bValid)
    {
        Clear();
        return true;
    }
    if (xStream.GetBytesLeft() < 4)
    {
        KELTO_ASSERT(false, "Kelto_AI_LOFData::ReadFromChunkStream - the chunk ends inside the line-of-fire data");
        return false;
    }
    u32 uCount = 0;
    xStream >> uCount;
    // Queries index the records by waypoint id: more records than waypoints were made for
    // other navigation data.
    if (uCount >= MAX_RECORDS || uCount > uNumWaypoints)
    {
        KELTO_ASSERTF(false, "Kelto_AI_LOFData::ReadFromChunkStream - %u records for %u waypoints", uCount, uNumWaypoints);
        return false;
    }
    // For example, 100 records need 1600 bytes. Because the count is below MAX_RECORDS the product
    // also fits 32 bits (0x0FFFFFFF * 16 = 0xFFFFFFF0), which ReportMemory relies on for its own
    // multiplication.
    if (static_cast<u64>(uCount) * RECORD_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Kelto_AI_LOFData::ReadFromChunkStream - %u records do not fit the %u bytes left of the chunk",
                      uCount, xStream.GetBytesLeft());
        return false;
    }
    Record* pxRecords = uCount ? KELTO_NEW Record[uCount] : nullptr;
    for (u32 u = 0; u < uCount; ++u)
    {
        for (u8& uc : pxRecords[u].m_aucFirstSet)
            xStream >> uc;
        for (u8& uc : pxRecords[u].m_aucSecondSet)
            xStream >> uc;
    }
    // The old records are freed only after the last check has passed and the new ones are read, so
    // each refusal above leaves the object unchanged.
    Clear();
    m_pxRecords = pxRecords;
    m_uNumRecords = uCount;
    m_bValid = true;
    return true;
}

void Kelto_AI_LOFData::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The order and widths have to match ReadFromChunkStream: version, flag, count, then for each
    // record its eight first-set bytes followed by its eight second-set bytes.
    xStream << static_cast<unsigned int>(WRITTEN_VERSION) << m_bValid;
    if (!m_bValid)
        return;
    xStream << static_cast<unsigned int>(m_uNumRecords);
    for (u32 u = 0; u < m_uNumRecords; ++u)
    {
        for (u8 uc : m_pxRecords[u].m_aucFirstSet)
            xStream << uc;
        for (u8 uc : m_pxRecords[u].m_aucSecondSet)
            xStream << uc;
    }
}

void Kelto_AI_LOFData::ReportMemory() const
{
    const u32 uBytes = m_uNumRecords * RECORD_BYTES;
    Kelto_DebugPrintf("Waypoint LOF data: %u bytes\n", uBytes);
    Kelto_CommandConsole::Printf("Waypoint LOF data: %u bytes", uBytes);
}

const Kelto_AI_LOFData::Record* Kelto_AI_LOFData::GetRecord(u16 usWaypointID) const
{
    return m_pxRecords && usWaypointID < m_uNumRecords ? &m_pxRecords[usWaypointID] : nullptr;
}

Kelto_AI_LOFData::Record* Kelto_AI_LOFData::GetRecordForWrite(u16 usWaypointID)
{
    return m_pxRecords && usWaypointID < m_uNumRecords ? &m_pxRecords[usWaypointID] : nullptr;
}

bool Kelto_AI_LOFData::IsLineOfFireBlocked(u16 usBaseID, u16 usThreatID) const
{
    if (!m_pxRecords || usBaseID == usThreatID)
        return false;
    const Record* pxBase = GetRecord(usBaseID);
    const Record* pxThreat = GetRecord(usThreatID);
    if (!pxBase || !pxThreat)
        return false;
    const Kelto_AI_NavVertex* pxBaseWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usBaseID);
    const Kelto_AI_NavVertex* pxThreatWaypoint = Kelto_AI_Navigation_System::GetWaypoint(usThreatID);
    if (!pxBaseWaypoint || !pxThreatWaypoint)
        return false;
    // Each waypoint is seen from one metre along its normal.
    const Kelto_Vector_3 v = (pxThreatWaypoint->GetPosition() + pxThreatWaypoint->GetNormal()) -
                             (pxBaseWaypoint->GetPosition() + pxBaseWaypoint->GetNormal());
    // Stored distances are whole metres, so the measured one is rounded to match: 12.4 becomes 12.
    f32 fDistance = std::nearbyint(v.Magnitude());
    // Written as a negation so that a NaN distance also becomes 0, which then counts as not
    // blocked.
    if (!(fDistance >= 0.0f))
        fDistance = 0.0f;
    // A byte cannot hold more than 255, so that value stands for 255 or further: a distance of 300
    // is compared as 255 and passes a stored 255.
    if (fDistance > 255.0f)
        fDistance = 255.0f;
    const u32 uSector = GetSectorOfDirection(v);
    // Both ends have to be clear, each in the sector that faces the other: sector 1 at the base
    // pairs with sector 5 at the threat. Equality is clear, so at distance 12 stored values of 12
    // and 15 let the shot through, while 11 and 15 block it.
    return fDistance > pxBase->m_aucSecondSet[uSector] ||
           fDistance > pxThreat->m_aucSecondSet[GetOppositeSector(uSector)];
}

// Height is ignored. After normalising, the sign of x picks the half circle and z alone picks one
// of its four sectors, so no angle is computed.
u32 Kelto_AI_LOFData::GetSectorOfDirection(const Kelto_Vector_3& xDirection)
{
    Kelto_Vector_3 xFlat(xDirection.x, 0.0f, xDirection.z);
    // A zero or purely vertical direction has no heading and falls to sector 0.
    if (xFlat.Normalise() == 0.0f)
        return 0;
    const f32 x = xFlat.x;
    const f32 z = xFlat.z;
    if (x > 0.0f)
    {
        if (z > fSECTOR_EDGE)
            return 0;
        if (z > 0.0f)
            return 1;
        if (z > -fSECTOR_EDGE)
            return 2;
        return 3;
    }
    // Straight along z belongs to the sector that starts there: 0 for +z, 4 for -z.
    if (x == 0.0f)
        return z > 0.0f ? 0 : 4;
    if (z < -fSECTOR_EDGE)
        return 4;
    if (z < 0.0f)
        return 5;
    if (z < fSECTOR_EDGE)
        return 6;
    return 7;
}

Kelto_Vector_3 Kelto_AI_LOFData::GetSectorCentreDirection(u32 uSector)
{
    // The angle runs from +z towards +x, hence sine for x and cosine for z. Sector 1 gives 67.5
    // degrees, about (0.92, 0, 0.38). A sector number of 8 or more wraps round.
    const f32 fAngle = (22.5f + 45.0f * static_cast<f32>(uSector % NUM_SECTORS)) * (3.14159265358979f / 180.0f);
    return Kelto_Vector_3(std::sin(fAngle), 0.0f, std::cos(fAngle));
}

void Kelto_AI_LOFData::GetSectorBoundaryDirections(u32 uSector, Kelto_Vector_3& rxFirst, Kelto_Vector_3& rxSecond)
{
    rxFirst = s_axBoundaries[uSector % NUM_SECTORS];
    // The end of a sector is the start of the next; for sector 7 this wraps to +z.
    rxSecond = s_axBoundaries[(uSector + 1) % NUM_SECTORS];
}

f32 Kelto_AI_LOFData::GetFirstSetValue(u16 usWaypointID, const Kelto_Vector_3& xDirection) const
{
    return GetFirstSetValueBySector(usWaypointID, GetSectorOfDirection(xDirection));
}

f32 Kelto_AI_LOFData::GetSecondSetValue(u16 usWaypointID, const Kelto_Vector_3& xDirection) const
{
    return GetSecondSetValueBySector(usWaypointID, GetSectorOfDirection(xDirection));
}

f32 Kelto_AI_LOFData::GetFirstSetValueBySector(u16 usWaypointID, u32 uSector) const
{
    const Record* pxRecord = GetRecord(usWaypointID);
    // The sector is not wrapped here: 8 or more gives 0, as a missing record does. Callers cannot
    // tell that from a stored 0.
    return pxRecord && uSector < NUM_SECTORS ? static_cast<f32>(pxRecord->m_aucFirstSet[uSector]) : 0.0f;
}

f32 Kelto_AI_LOFData::GetSecondSetValueBySector(u16 usWaypointID, u32 uSector) const
{
    const Record* pxRecord = GetRecord(usWaypointID);
    return pxRecord && uSector < NUM_SECTORS ? static_cast<f32>(pxRecord->m_aucSecondSet[uSector]) : 0.0f;
}

void Kelto_AI_LOFData::GetDirectionOfLowestFirstSetValue(u16 usWaypointID, Kelto_Vector_3& rxDirection) const
{
    if (usWaypointID == KELTO_INVALID_WAYPOINT_ID)
    {
        rxDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    // With no records at all the caller's vector stays as it was passed in, whereas an id beyond
    // the records gets the zero vector.
    if (!m_pxRecords)
        return;
    const Record* pxRecord = GetRecord(usWaypointID);
    if (!pxRecord)
    {
        rxDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    f32 fLowest = 1.0e30f;
    u32 uBest = 0;
    for (u32 u = 0; u < NUM_SECTORS; ++u)
        if (pxRecord->m_aucFirstSet[u] < fLowest)
        {
            fLowest = pxRecord->m_aucFirstSet[u];
            uBest = u;
        }
    rxDirection = GetSectorCentreDirection(uBest);
}

void Kelto_AI_LOFData::GetDirectionOfHighestSecondSetValue(u16 usWaypointID, Kelto_Vector_3& rxDirection) const
{
    // Set before the checks so that each early return below leaves the zero vector.
    rxDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (usWaypointID == KELTO_INVALID_WAYPOINT_ID)
        return;
    if (!m_pxRecords)
    {
        KELTO_ASSERT(false, "Invalid waypoint line-of-fire data, please recalculate this mission's Extra Waypointing "
                            "Data in Waypointing Mode in Tools, thank you.");
        return;
    }
    const Record* pxRecord = GetRecord(usWaypointID);
    if (!pxRecord)
        return;
    // Starting below 0 lets a stored 0 count, so a record of zeros yields the centre of sector 0
    // and not the zero vector.
    s32 iHighest = -1;
    u32 uBest = 0;
    for (u32 u = 0; u < NUM_SECTORS; ++u)
        if (pxRecord->m_aucSecondSet[u] > iHighest)
        {
            iHighest = pxRecord->m_aucSecondSet[u];
            uBest = u;
        }
    rxDirection = GetSectorCentreDirection(uBest);
}
