/*
 * Answers whether a place shields an AI from a threat and whether the threat can be seen from an
 * emerge point, and loads and saves the grids behind those answers. FindCell turns a direction
 * into a row and column, for the cover grid and the emerge grids alike; the byte found there is a
 * clear distance that the queries compare with the distance to the threat. Loading runs in a fixed
 * order: flags, emerge points, grids, derived angles, registration. The queries use the derived
 * cosines and half angles, so these must be recomputed whenever an opening angle changes.
 */
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
// Pi / 180, so 90 degrees becomes about 1.5708.
const float fDEGREES_TO_RADIANS = 0.017453292f;
const float fMAX_CLEAR_DISTANCE = 250.0f;

float Clamp(float f, float fMin, float fMax)
{
    // NaN goes to the lower bound, so that no angle built from it leaves the range.
    if (!(f >= fMin))
        return fMin;
    return f > fMax ? fMax : f;
}

Kelto_Vector_3 Flattened(const Kelto_Vector_3& x)
{
    // The result is not normalised again: the unit vector (0, 0.6, 0.8) becomes (0, 0, 0.8), and
    // the dot products in FindCell feel that loss of length.
    return Kelto_Vector_3(x.x, 0.0f, x.z);
}

// A stored float cell value as its byte: rounded to the nearest whole number, held
// within 0 to 255.
u8 CellByte(float f)
{
    // The negated test also catches NaN, so lround is only given values between 0 and 255. 2.4 is
    // stored as 2 and 249.5 as 250.
    if (!(f > 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return static_cast<u8>(std::lround(f));
}

// A distance rounded to the nearest whole number, saturated at 255.
u32 RoundedDistance(float fDistance)
{
    // NaN takes this exit too and counts as far away.
    if (!(fDistance < 255.0f))
        return 255;
    return static_cast<u32>(std::lround(fDistance));
}

// What the cell mapping needs of one grid.
struct GridFrame
{
    Kelto_Matrix_3x3 xOrientation;
    // The two full opening angles are in degrees, as stored; the half vertical angle is already in
    // radians. Mixing them up shifts every row.
    float fHorizontalAngle;
    float fCosHalfHorizontalAngle;
    float fVerticalAngle;
    float fHalfVerticalAngle;
    u32 uRows;
    u32 uColumns;
};

// The cell of the grid that a unit direction falls in; false when none does.
bool FindCell(const GridFrame& x, const Kelto_Vector_3& xDirection, u32& ruRow, u32& ruColumn)
{
    // A threat standing exactly on the cover point reaches this as a zero vector and gets no cell.
    // The negated test turns away a NaN length as well, and an empty grid stops here before its
    // size is divided by.
    const float fLength = xDirection.Magnitude();
    if (fLength > fMAX_CLEAR_DISTANCE || !(fLength > 0.0f) || x.uRows == 0 || x.uColumns == 0)
        return false;
    const Kelto_Vector_3 xForward = x.xOrientation.GetColumn2();
    const Kelto_Vector_3 xFlatDirection = Flattened(xDirection);
    // Both vectors are flattened but not rescaled, so height counts against the arc. With a level
    // forward and 90 degrees of opening the limit is 0.707: a direction straight ahead but raised
    // by 50 degrees has a flat length of 0.643 and falls outside.
    if (xFlatDirection.Dot(Flattened(xForward)) < x.fCosHalfHorizontalAngle)
        return false;
    // The absolute height makes up and down count alike: with a level forward, y of 0.5 or -0.5
    // gives 30 degrees. The clamp keeps rounding from pushing the arcsine out of its domain.
    const float fElevation = Kelto_Maths::ASin(Clamp((std::fabs(xDirection.y) - xForward.y) / fLength, -1.0f, 1.0f));
    if (fElevation > x.fHalfVerticalAngle)
        return false;

    // Forward is tilted to one edge of the vertical arc, and the row is the angle from that edge
    // divided by the angle of one row. With 90 degrees over 10 rows, 48 degrees from the edge is
    // 5.33, so row 5. This is the full angle between the vectors, so turning sideways changes it
    // too.
    Kelto_Quat xTilt;
    xTilt.FromAxisAngle(-x.fHalfVerticalAngle, x.xOrientation.GetColumn0());
    const Kelto_Vector_3 xTop = xTilt.RotateVector(xForward);
    const float fRowAngle = Kelto_Maths::ACos(Clamp(xTop.Dot(xDirection), -1.0f, 1.0f));
    const float fRow = std::trunc(fRowAngle / (x.fVerticalAngle * fDEGREES_TO_RADIANS / static_cast<float>(x.uRows)));

    // The same scheme in the horizontal plane, from one side edge of the arc. With 90 degrees over
    // 9 columns, a level direction 25 degrees from that edge lands in column 2.
    Kelto_Quat xTurn;
    xTurn.FromAxisAngle(-x.fHorizontalAngle * fDEGREES_TO_RADIANS * 0.5f, x.xOrientation.GetColumn1());
    const Kelto_Vector_3 xSide = Flattened(xTurn.RotateVector(xForward));
    const float fColumnAngle = Kelto_Maths::ACos(Clamp(xFlatDirection.Dot(xSide), -1.0f, 1.0f));
    const float fColumn =
        std::trunc(fColumnAngle / (x.fHorizontalAngle * fDEGREES_TO_RADIANS / static_cast<float>(x.uColumns)));

    // Compared as floats, so that no out-of-range value is converted.
    const float fRows = static_cast<float>(x.uRows);
    const float fColumns = static_cast<float>(x.uColumns);
    // The test is written so that NaN fails it; an opening angle of 0, which makes the divisions
    // above give infinity or NaN, ends here as well.
    if (!(fRow >= 0.0f && fRow <= fRows && fColumn >= 0.0f && fColumn <= fColumns))
    {
        KELTO_ASSERT(false, "WRONG MATHS!");
        return false;
    }
    // An angle exactly on the far edge gives a number equal to the row count, one past the end,
    // and is folded into the last row: 9 of 9 becomes 8. Columns work the same way.
    ruRow = fRow == fRows ? x.uRows - 1 : static_cast<u32>(fRow);
    ruColumn = fColumn == fColumns ? x.uColumns - 1 : static_cast<u32>(fColumn);
    return true;
}

// Checked: the number of cells of a grid added to a running total.
bool AddCells(u64& ruTotal, u32 uRows, u32 uColumns)
{
    // Two 32-bit factors always fit in 64 bits, but the running sum may not. After a false answer
    // the total is meaningless.
    u64 uCells = 0;
    return !__builtin_mul_overflow((u64)uRows, (u64)uColumns, &uCells) &&
           !__builtin_add_overflow(ruTotal, uCells, &ruTotal);
}

// An empty grid still gets one cell, so its pointer marks a grid as present; FindCell then refuses
// the zero size before any cell is read.
Kelto_Coverpoint_Cell* NewGrid(u64 uCells)
{
    // Every cell starts at clear distance 0 and second byte 250.
    return KELTO_NEW Kelto_Coverpoint_Cell[uCells ? uCells : 1];
}

void ReadCells(Kelto_Chunk_Stream& xStream, Kelto_Coverpoint_Cell* pxCells, u64 uCells, u32 uVersion)
{
    for (u64 u = 0; u < uCells; ++u)
    {
        // From version 12 a cell is two bytes, before that two floats. ReadGridData sizes its
        // check by the same split, so the two must change together.
        if (uVersion >= 12)
            xStream >> pxCells[u].m_ucClearDistance >> pxCells[u].m_ucSecond;
        else
        {
            float fClear = 0.0f;
            float fSecond = 0.0f;
            xStream >> fClear >> fSecond;
            pxCells[u].m_ucClearDistance = CellByte(fClear);
            pxCells[u].m_ucSecond = CellByte(fSecond);
        }
    }
}
} // namespace

Kelto_ServerNode_Coverpoint::Kelto_ServerNode_Coverpoint(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_OrientedNode(uGuid, usClassification), m_fCosHalfHorizontalAngle(0.0f),
      m_fHorizontalAngle(90.0f), m_fHalfVerticalAngle(0.0f), m_fVerticalAngle(90.0f), m_fMinDistance(0.0f),
      m_fCoverValue(40.0f), m_uNumRows(DEFAULT_GRID_ROWS), m_uNumColumns(DEFAULT_GRID_COLUMNS),
      m_uAllocatedRows(DEFAULT_GRID_ROWS), m_uAllocatedColumns(DEFAULT_GRID_COLUMNS),
      m_uCoverFlags(COVER_DEFAULT_FLAGS), m_abEmergeFlags{false, false}, m_pxCoverGrid(nullptr),
      m_apxEmergeGrids{nullptr, nullptr}, m_bInCoverpointList(false)
{
    // Derived here as well as after loading, so that a cover point never read from a chunk already
    // has limits matching its 90 degree defaults.
    m_fCosHalfHorizontalAngle = Kelto_Maths::Cos(m_fHorizontalAngle * fDEGREES_TO_RADIANS * 0.5f);
    m_fHalfVerticalAngle = 45.0f * fDEGREES_TO_RADIANS;
}

Kelto_ServerNode_Coverpoint::~Kelto_ServerNode_Coverpoint()
{
    // Only a cover point that made it into the list is taken out again.
    if (m_bInCoverpointList)
        GetCoverpointList().RemoveFromList(this);
    ReleaseGrids();
}

f32 Kelto_ServerNode_Coverpoint::s_fLowCoverTuning = 0.0f;
f32 Kelto_ServerNode_Coverpoint::s_fHighCoverTuningA = 0.0f;
f32 Kelto_ServerNode_Coverpoint::s_fHighCoverTuningB = 0.0f;

Kelto_Entity_Server* Kelto_ServerNode_Coverpoint::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_Coverpoint(uGuid, KeltoEntityClass_CoverpointNode);
}

Kelto_HashedList<Kelto_ServerNode_Coverpoint>& Kelto_ServerNode_Coverpoint::GetCoverpointList()
{
    static Kelto_HashedList<Kelto_ServerNode_Coverpoint> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_Coverpoint* Kelto_ServerNode_Coverpoint::FindCoverpoint(u32 uGuid)
{
    return GetCoverpointList().FindEntity(uGuid, true);
}

bool Kelto_ServerNode_Coverpoint::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_CoverpointNode ||
           Kelto_ServerNode_OrientedNode::IsClassification(usClassification);
}

u32 Kelto_ServerNode_Coverpoint::GetNumEmergePoints() const
{
    const u32 uStored = GetStoredEmergeCount();
    return uStored < MAX_EMERGE_POINTS ? uStored : MAX_EMERGE_POINTS;
}

Kelto_Vector_3 Kelto_ServerNode_Coverpoint::GetEmergePointPosition(u32 uIndex) const
{
    if (uIndex >= GetNumEmergePoints())
    {
        KELTO_ASSERT(false, "Attempted to access a non-existant emerge point (from ServerNode_Coverpoint)");
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    return m_axEmergePoints[uIndex].m_xPosition;
}

Kelto_Euler_3 Kelto_ServerNode_Coverpoint::GetEmergePointOrientation(u32 uIndex) const
{
    if (uIndex >= GetNumEmergePoints())
    {
        KELTO_ASSERT(false, "Attempted to access a non-existant emerge point (from ServerNode_Coverpoint)");
        return Kelto_Euler_3(0.0f, 0.0f, 0.0f);
    }
    return m_axEmergePoints[uIndex].m_xOrientation;
}

Kelto_Coverpoint_Cell Kelto_ServerNode_Coverpoint::GetCoverCell(const Kelto_Vector_3& xDirection) const
{
    // The answer for "no cell" has clear distance 0. For cover this means blocked at once, so a
    // threat within the arc at a rounded distance of 1 or more counts as covered; for an emerge
    // point it means nothing can be seen.
    Kelto_Coverpoint_Cell xNone;
    xNone.m_ucSecond = 0;
    if (!m_pxCoverGrid)
        return xNone;
    const GridFrame xFrame = {GetOrientation(),  m_fHorizontalAngle, m_fCosHalfHorizontalAngle,
                              m_fVerticalAngle,  m_fHalfVerticalAngle, m_uAllocatedRows,
                              m_uAllocatedColumns};
    u32 uRow = 0;
    u32 uColumn = 0;
    if (!FindCell(xFrame, xDirection, uRow, uColumn))
        return xNone;
    // Cells lie row by row: row 2, column 3 of a grid 10 wide is cell 23. The width must be the
    // one the grid was allocated with.
    return m_pxCoverGrid[(u64)uRow * m_uAllocatedColumns + uColumn];
}

Kelto_Coverpoint_Cell Kelto_ServerNode_Coverpoint::GetEmergeCell(u32 uIndex, const Kelto_Vector_3& xDirection) const
{
    Kelto_Coverpoint_Cell xNone;
    xNone.m_ucSecond = 0;
    if (uIndex >= GetNumEmergePoints() || !m_apxEmergeGrids[uIndex])
        return xNone;
    // The emerge point's own orientation and angles choose the cell, so one direction can fall in
    // different cells of the cover grid and of each emerge grid.
    const Kelto_Coverpoint_EmergePoint& rxPoint = m_axEmergePoints[uIndex];
    Kelto_Matrix_3x3 xOrientation;
    rxPoint.m_xOrientation.ToMatrix(xOrientation);
    const GridFrame xFrame = {xOrientation,
                              rxPoint.m_fHorizontalAngle,
                              rxPoint.m_fCosHalfHorizontalAngle,
                              rxPoint.m_fVerticalAngle,
                              rxPoint.m_fHalfVerticalAngle,
                              rxPoint.m_uAllocatedRows,
                              rxPoint.m_uAllocatedColumns};
    u32 uRow = 0;
    u32 uColumn = 0;
    if (!FindCell(xFrame, xDirection, uRow, uColumn))
        return xNone;
    return m_apxEmergeGrids[uIndex][(u64)uRow * rxPoint.m_uAllocatedColumns + uColumn];
}

bool Kelto_ServerNode_Coverpoint::ProvidesCoverFrom(const Kelto_Vector_3& xThreat)
{
    const Kelto_Vector_3 xForward = GetOrientation().GetColumn2();
    if (!UsesAutoGeneratedData())
    {
        // Without grid data only the flat arc and a minimum distance decide, and height is
        // ignored. With a minimum of 2, a threat at 1.5 is too close: 4 is above 2.25.
        const Kelto_Vector_3 xOffset = Flattened(xThreat - m_xPosition);
        const Kelto_Vector_3 xFlatForward = Flattened(xForward);
        const float fDistanceSquared = xOffset.MagnitudeSquared();
        if (m_fMinDistance * m_fMinDistance > fDistanceSquared)
            return false;
        // Multiplying the limit by the distance avoids a division by zero. For a level forward and
        // 90 degrees of opening, a threat 10 away and 30 degrees off gives 8.66 against 7.07 and
        // is inside; at 60 degrees off it gives 5 and is outside.
        return xOffset.Dot(xFlatForward) >= Kelto_Maths::Sqrt(fDistanceSquared) * m_fCosHalfHorizontalAngle;
    }
    Kelto_Vector_3 xDirection = xThreat - m_xPosition;
    const float fDistance = xDirection.Magnitude();
    if (fDistance != 0.0f)
        xDirection = xDirection * (1.0f / fDistance);
    Kelto_Vector_3 xUnitForward = xForward;
    xUnitForward.Normalise();
    // Unlike the branch above, this test is made in three dimensions, so a threat high overhead
    // can fall outside the arc.
    if (xDirection.Dot(xUnitForward) < m_fCosHalfHorizontalAngle)
        return false;
    // Beyond 250 the grid is not consulted and lying within the arc is enough.
    if (fDistance * fDistance > fMAX_CLEAR_DISTANCE * fMAX_CLEAR_DISTANCE)
        return true;
    const u32 uDistance = RoundedDistance(fDistance);
    // Covered when the clear line ends before the threat: a cell of 12 covers from a threat at 20
    // but not from one at 12.
    return GetCoverCell(xDirection).m_ucClearDistance < uDistance;
}

bool Kelto_ServerNode_Coverpoint::ProvidesCoverFromAndCanSeePosition(const Kelto_Vector_3& xThreat)
{
    if (!UsesAutoGeneratedData())
    {
        KELTO_ASSERT(false, "Kelto_ServerNode_Coverpoint::ProvidesCoverFromAndCanSeePosition - Not using auto "
                            "generated data. This function cannot be used; use ProvidesCoverFrom instead.");
        return false;
    }
    Kelto_Vector_3 xDirection = xThreat - m_xPosition;
    const float fDistance = xDirection.Magnitude();
    if (fDistance != 0.0f)
        xDirection = xDirection * (1.0f / fDistance);
    const u32 uDistance = RoundedDistance(fDistance);
    const bool bCovered = ProvidesCoverFrom(xThreat);
    // At this range the emerge grids are skipped and cover alone decides.
    if (uDistance > MAX_CLEAR_DISTANCE && bCovered)
        return true;
    const u32 uNumEmergePoints = GetNumEmergePoints();
    // With nothing to emerge to, the question comes down to cover.
    if (uNumEmergePoints == 0)
        return bCovered;
    bool bSeen = false;
    // The direction is the one from the cover point, for every emerge point.
    for (u32 u = 0; u < uNumEmergePoints; ++u)
        if (uDistance < GetEmergeCell(u, xDirection).m_ucClearDistance)
            bSeen = true;
    // Example at distance 30: a cover cell of 10 blocks the threat and an emerge cell of 40
    // reaches it, so the answer is true. An emerge cell of exactly 30 does not count as seeing it.
    return bCovered && bSeen;
}

void Kelto_ServerNode_Coverpoint::ReleaseGrids()
{
    delete[] m_pxCoverGrid;
    m_pxCoverGrid = nullptr;
    // Goes over all slots rather than the current count, because the flags holding that count may
    // already have been replaced by newly read ones.
    for (u32 u = 0; u < MAX_EMERGE_POINTS; ++u)
    {
        delete[] m_apxEmergeGrids[u];
        m_apxEmergeGrids[u] = nullptr;
    }
}

bool Kelto_ServerNode_Coverpoint::ReadGridData(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    ReleaseGrids();
    u32 uRows = 0;
    u32 uColumns = 0;
    xStream >> uRows >> uColumns;
    const u32 uNumEmergePoints = GetNumEmergePoints();
    // The cells of all grids are totalled and compared with the bytes left before anything is
    // allocated. A 9 x 10 cover grid and one 5 x 4 emerge grid make 110 cells: 220 bytes from
    // version 12, 880 before.
    u64 uCells = 0;
    bool bFits = AddCells(uCells, uRows, uColumns);
    for (u32 u = 0; u < uNumEmergePoints && bFits; ++u)
        bFits = AddCells(uCells, m_axEmergePoints[u].m_uNumRows, m_axEmergePoints[u].m_uNumColumns);
    const u64 uCellBytes = uVersion >= 12 ? 2 : 8;
    u64 uBytes = 0;
    const u32 uBytesLeft = xStream.GetBytesLeft();
    if (!bFits || __builtin_mul_overflow(uCells, uCellBytes, &uBytes) || uBytes > uBytesLeft)
    {
        // The cover point keeps no grid and answers from its arc alone.
        KELTO_ASSERTF(false,
                      "Kelto_ServerNode_Coverpoint::ReadFromChunkStream - grids of %u x %u cells and %u emerge points "
                      "do not fit the %u bytes left",
                      uRows, uColumns, uNumEmergePoints, uBytesLeft);
        return false;
    }
    // Set only once the sizes are accepted, so a refused chunk leaves the earlier numbers in
    // place.
    m_uNumRows = m_uAllocatedRows = uRows;
    m_uNumColumns = m_uAllocatedColumns = uColumns;
    m_pxCoverGrid = NewGrid((u64)uRows * uColumns);
    ReadCells(xStream, m_pxCoverGrid, (u64)uRows * uColumns, uVersion);
    for (u32 u = 0; u < uNumEmergePoints; ++u)
    {
        const u64 uEmergeCells = (u64)m_axEmergePoints[u].m_uNumRows * m_axEmergePoints[u].m_uNumColumns;
        m_apxEmergeGrids[u] = NewGrid(uEmergeCells);
        ReadCells(xStream, m_apxEmergeGrids[u], uEmergeCells, uVersion);
    }
    // Trailing words are read past: one in version 8, two from version 11, none in 9 and 10. The
    // two are the allocated sizes that WriteToChunkStream appends.
    u32 uIgnored = 0;
    if (uVersion == 8)
        xStream >> uIgnored;
    else if (uVersion >= 11)
        xStream >> uIgnored >> uIgnored;
    return true;
}

void Kelto_ServerNode_Coverpoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_OrientedNode::ReadFromChunkStream(xStream);
    // Being unsigned, a negative stored version becomes a huge number and is refused too. The base
    // part has been read by then, and the steps after this block still run.
    if (uVersion < 7 || uVersion > (u32)CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERTF(false,
                      "Kelto_ServerNode_Coverpoint::ReadFromChunkStream - unhandled chunk version (%d) - may still be "
                      "handled in tools",
                      static_cast<int>(uVersion));
    }
    else
    {
        // The flags have to be read before the emerge points, whose number comes from them.
        xStream >> m_fHorizontalAngle >> m_fMinDistance >> m_fCoverValue >> m_uCoverFlags;
        // The count field can say 3; a cover point holds two, and the stored bits are kept.
        KELTO_ASSERTF(GetStoredEmergeCount() <= MAX_EMERGE_POINTS,
                      "Kelto_ServerNode_Coverpoint::ReadFromChunkStream - %u emerge points, only %u are read",
                      GetStoredEmergeCount(), MAX_EMERGE_POINTS);
        const u32 uNumEmergePoints = GetNumEmergePoints();
        for (u32 u = 0; u < uNumEmergePoints; ++u)
        {
            u8 ucFlag = 0;
            xStream >> ucFlag;
            // Up to version 9 only bit 1 of the byte matters; later any non-zero value does. A
            // byte of 1 is therefore false in version 9 and true in version 10.
            m_abEmergeFlags[u] = uVersion <= 9 ? (ucFlag & 2) != 0 : ucFlag != 0;
        }
        // Skips the padding that rounds the flag bytes up to four: 3 bytes after one flag, 2 after
        // two, none after zero.
        if (uVersion <= 9)
            xStream.SkipBytes((4 - uNumEmergePoints) & 3);
        for (u32 u = 0; u < uNumEmergePoints; ++u)
        {
            Kelto_Coverpoint_EmergePoint& rxPoint = m_axEmergePoints[u];
            xStream >> rxPoint.m_xPosition >> rxPoint.m_xOrientation;
            if (uVersion >= 11)
                xStream >> rxPoint.m_fHorizontalAngle >> rxPoint.m_fVerticalAngle >> rxPoint.m_uNumRows >>
                    rxPoint.m_uNumColumns >> rxPoint.m_uAllocatedRows >> rxPoint.m_uAllocatedColumns;
        }
        // Version 7 has no grids, version 8 always has them, and later versions say so in the
        // flags.
        const bool bHasGridData = uVersion == 8 || (uVersion >= 9 && (m_uCoverFlags & COVER_FLAG_AUTO_GENERATED));
        if (bHasGridData)
            ReadGridData(xStream, uVersion);
    }
    for (u32 u = 0; u < MAX_EMERGE_POINTS; ++u)
    {
        // ReadGridData allocates emerge grids by these row and column counts, so the allocated
        // sizes read from the chunk give way to them; otherwise GetEmergeCell would step through a
        // grid with the wrong width.
        m_axEmergePoints[u].m_uAllocatedRows = m_axEmergePoints[u].m_uNumRows;
        m_axEmergePoints[u].m_uAllocatedColumns = m_axEmergePoints[u].m_uNumColumns;
    }
    // Version 10 stores no emerge angles, so fixed ones are filled in, and this must come before
    // the derived values are computed.
    if (uVersion == 10)
        for (u32 u = 0; u < GetNumEmergePoints(); ++u)
        {
            m_axEmergePoints[u].m_fHorizontalAngle = 90.0f;
            m_axEmergePoints[u].m_fVerticalAngle = 60.0f;
        }
    RecomputeDerivedAngles();
    UpdateRegistration();
}

void Kelto_ServerNode_Coverpoint::RecomputeDerivedAngles()
{
    // The horizontal limit is kept as a cosine to compare with dot products, the vertical one as
    // radians to compare with an arcsine: 60 degrees becomes 0.5236.
    m_fCosHalfHorizontalAngle = Kelto_Maths::Cos(m_fHorizontalAngle * fDEGREES_TO_RADIANS * 0.5f);
    m_fHalfVerticalAngle = m_fVerticalAngle * fDEGREES_TO_RADIANS * 0.5f;
    for (u32 u = 0; u < GetNumEmergePoints(); ++u)
    {
        Kelto_Coverpoint_EmergePoint& rxPoint = m_axEmergePoints[u];
        rxPoint.m_fCosHalfHorizontalAngle = Kelto_Maths::Cos(rxPoint.m_fHorizontalAngle * fDEGREES_TO_RADIANS * 0.5f);
        rxPoint.m_fHalfVerticalAngle = rxPoint.m_fVerticalAngle * fDEGREES_TO_RADIANS * 0.5f;
    }
}

// The member flag records whether the point is listed, so repeated calls neither add it twice nor
// remove it when absent. It takes the answer of AddToList, so a failed add is tried again on the
// next call.
void Kelto_ServerNode_Coverpoint::UpdateRegistration()
{
    // Only enabled cover points are found by GUID.
    if (IsEnabled() && !m_bInCoverpointList)
        m_bInCoverpointList = GetCoverpointList().AddToList(this, true);
    else if (!IsEnabled() && m_bInCoverpointList)
    {
        GetCoverpointList().RemoveFromList(this);
        m_bInCoverpointList = false;
    }
}

void Kelto_ServerNode_Coverpoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerNode_OrientedNode::WriteToChunkStream(xStream);
    // The grid flag goes out only with grids to follow it, so that the chunk reads back.
    const bool bWritesGrids = UsesAutoGeneratedData();
    // Only the written copy loses the bit; the member keeps it.
    const u32 uFlags = bWritesGrids ? m_uCoverFlags : (m_uCoverFlags & ~COVER_FLAG_AUTO_GENERATED);
    xStream << m_fHorizontalAngle << m_fMinDistance << m_fCoverValue << uFlags;
    const u32 uNumEmergePoints = GetNumEmergePoints();
    for (u32 u = 0; u < uNumEmergePoints; ++u)
    {
        // One byte each with no padding after them, as the reader expects above version 9.
        const u8 ucFlag = m_abEmergeFlags[u] ? 1 : 0;
        xStream << ucFlag;
    }
    for (u32 u = 0; u < uNumEmergePoints; ++u)
    {
        const Kelto_Coverpoint_EmergePoint& rxPoint = m_axEmergePoints[u];
        xStream << rxPoint.m_xPosition << rxPoint.m_xOrientation << rxPoint.m_fHorizontalAngle
                << rxPoint.m_fVerticalAngle << rxPoint.m_uNumRows << rxPoint.m_uNumColumns << rxPoint.m_uAllocatedRows
                << rxPoint.m_uAllocatedColumns;
    }
    if (!bWritesGrids)
        return;
    xStream << m_uNumRows << m_uNumColumns;
    const u64 uCells = (u64)m_uAllocatedRows * m_uAllocatedColumns;
    for (u64 u = 0; u < uCells; ++u)
        xStream << m_pxCoverGrid[u].m_ucClearDistance << m_pxCoverGrid[u].m_ucSecond;
    for (u32 u = 0; u < uNumEmergePoints; ++u)
    {
        const Kelto_Coverpoint_EmergePoint& rxPoint = m_axEmergePoints[u];
        const u64 uEmergeCells = (u64)rxPoint.m_uAllocatedRows * rxPoint.m_uAllocatedColumns;
        const Kelto_Coverpoint_Cell* pxGrid = m_apxEmergeGrids[u];
        for (u64 v = 0; v < uEmergeCells && pxGrid; ++v)
            xStream << pxGrid[v].m_ucClearDistance << pxGrid[v].m_ucSecond;
    }
    // These fill the two trailing words that ReadGridData reads and drops.
    xStream << m_uAllocatedRows << m_uAllocatedColumns;
}
