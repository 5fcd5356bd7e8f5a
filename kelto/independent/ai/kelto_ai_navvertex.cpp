/*
 * Converts lengths to the centimetre fields of the navigation records, and answers which surface
 * normal a waypoint has and whether a point lies on it. Normals come from a table that is computed
 * on first use and then shared unchanged by SetNormal, GetTableNormal and ContainsPoint. A
 * waypoint keeps just the index, so the table is searched when a normal is set and merely looked
 * up afterwards.
 */
#include "kelto/independent/ai/kelto_ai_navvertex.h"

#include <cmath>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// A point of the table as the data tools stored it: each component truncated to a multiple
// of 1/16384.
struct NormalTablePoint
{
    double x, y, z;
};

// Walks the great circle from a (f = 0) to b (f = 1), both unit vectors, so equal steps of f give
// equal angles. For coincident or opposite points the sine is close to zero, and a is returned
// instead of dividing by it.
NormalTablePoint Slerp(const NormalTablePoint& a, const NormalTablePoint& b, double f)
{
    double fDot = a.x * b.x + a.y * b.y + a.z * b.z;
    fDot = fDot > 1.0 ? 1.0 : (fDot < -1.0 ? -1.0 : fDot);
    const double fAngle = std::acos(fDot);
    const double fSin = std::sin(fAngle);
    if (fSin < 1.0e-12)
        return a;
    const double fA = std::sin((1.0 - f) * fAngle) / fSin;
    const double fB = std::sin(f * fAngle) / fSin;
    return {a.x * fA + b.x * fB, a.y * fA + b.y * fB, a.z * fA + b.z * fB};
}

f32 Truncated(double f)
{
    return static_cast<f32>(std::trunc(f * 16384.0) / 16384.0);
}

// Entries 0-251: a geodesic sphere of frequency 5 on an icosahedron standing on (0, 0, 1).
// Each face is filled row by row from its first vertex, each row running from the edge
// towards the second vertex to the edge towards the third; a face adds only the points the
// faces before it did not list. Entries 252-254 are three axis vectors.
struct NormalTable
{
    Kelto_Vector_3 axNormals[Kelto_AI_NavVertex::NUM_NORMALS];

    NormalTable()
    {
        const double fPi = 3.14159265358979323846;
        const double fRingZ = 1.0 / std::sqrt(5.0);
        const double fRingR = 2.0 / std::sqrt(5.0);
        NormalTablePoint axVertices[12];
        axVertices[0] = {0.0, 0.0, 1.0};
        for (int k = 0; k < 5; ++k)
        {
            const double fUpper = 2.0 * fPi * k / 5.0;
            const double fLower = fUpper + fPi / 5.0;
            axVertices[1 + k] = {fRingR * std::cos(fUpper), fRingR * std::sin(fUpper), fRingZ};
            axVertices[6 + k] = {fRingR * std::cos(fLower), fRingR * std::sin(fLower), -fRingZ};
        }
        axVertices[11] = {0.0, 0.0, -1.0};
        int aiFaces[20][3];
        for (int k = 0; k < 5; ++k)
        {
            // The modulo closes both rings: at k = 4, u1 is 1 and l1 is 6. The order of the faces
            // decides the index of each point, and stored waypoints depend on those indices.
            const int u0 = 1 + k, u1 = 1 + (k + 1) % 5, l0 = 6 + k, l1 = 6 + (k + 1) % 5;
            aiFaces[k][0] = 0, aiFaces[k][1] = u0, aiFaces[k][2] = u1;
            aiFaces[5 + 2 * k][0] = u0, aiFaces[5 + 2 * k][1] = l0, aiFaces[5 + 2 * k][2] = u1;
            aiFaces[6 + 2 * k][0] = l0, aiFaces[6 + 2 * k][1] = l1, aiFaces[6 + 2 * k][2] = u1;
            aiFaces[15 + k][0] = 11, aiFaces[15 + k][1] = l0, aiFaces[15 + k][2] = l1;
        }
        u32 uCount = 0;
        const int iRows = 5;
        for (const int* piFace : aiFaces)
        {
            const NormalTablePoint& a = axVertices[piFace[0]];
            const NormalTablePoint& b = axVertices[piFace[1]];
            const NormalTablePoint& c = axVertices[piFace[2]];
            for (int r = 0; r <= iRows; ++r)
            {
                const NormalTablePoint e1 = Slerp(a, b, (double)r / iRows);
                const NormalTablePoint e2 = Slerp(a, c, (double)r / iRows);
                for (int i = 0; i <= r; ++i)
                {
                    const NormalTablePoint p = r == 0 ? a : Slerp(e1, e2, (double)i / r);
                    const Kelto_Vector_3 v(Truncated(p.x), Truncated(p.y), Truncated(p.z));
                    // Neighbouring faces reach a shared edge point by different arithmetic, so its
                    // copies can differ by a truncation step (about 0.00006); anything nearer than
                    // 0.001 counts as listed.
                    bool bListed = false;
                    for (u32 u = 0; u < uCount && !bListed; ++u)
                        bListed = (axNormals[u] - v).MagnitudeSquared() < 1.0e-6f;
                    // Frequency 5 gives 10 * 25 + 2 = 252 distinct points; the bound keeps the
                    // three slots after them for the axis vectors.
                    if (!bListed && uCount < 252)
                        axNormals[uCount++] = v;
                }
            }
        }
        KELTO_ASSERT(uCount == 252, "Kelto_AI_NavVertex - the normal table's sphere does not have 252 points");
        axNormals[252] = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
        axNormals[253] = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        axNormals[254] = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    }
};

const NormalTable& Table()
{
    static const NormalTable s_xTable;
    return s_xTable;
}

const f32 fCONTAINS_CONE_DOT = -0.0871557f;
const f32 fCONTAINS_CONE_DEPTH = 0.1f;
} // namespace

u16 Kelto_AI_ToCentimetres(f32 fValue)
{
    // Written as a negated comparison so that NaN, for which > is false, also ends here and does
    // not reach the cast.
    if (!(fValue > 0.0f))
        return 0;
    if (fValue > KELTO_AI_MAX_WAYPOINT_RADIUS)
        return 65000;
    return static_cast<u16>(fValue * 100.0f);
}

void Kelto_AI_NavConnection::SetLength(f32 fLength)
{
    KELTO_ASSERT(fLength <= KELTO_AI_MAX_LINK_LENGTH, "Kelto_AI_NavConnection::SetLength - link length is too long");
    m_usLength = Kelto_AI_ToCentimetres(fLength);
}

void Kelto_AI_NavVertex::SetRadius(f32 fRadius)
{
    KELTO_ASSERT(fRadius <= KELTO_AI_MAX_WAYPOINT_RADIUS, "Kelto_AI_NavVertex::SetRadius - radius is too large");
    m_usRadius = Kelto_AI_ToCentimetres(fRadius);
}

const Kelto_Vector_3& Kelto_AI_NavVertex::GetTableNormal(u32 uIndex)
{
    return Table().axNormals[uIndex < NUM_NORMALS ? uIndex : 0];
}

void Kelto_AI_NavVertex::SetNormal(const Kelto_Vector_3& xDirection)
{
    // The largest dot product marks the closest direction. The strict comparison keeps the lowest
    // index on a tie, and a zero or NaN direction ends with entry 0.
    f32 fBest = -1.0f;
    u32 uBest = 0;
    for (u32 u = 0; u < NUM_NORMALS; ++u)
    {
        const f32 fDot = Table().axNormals[u].Dot(xDirection);
        if (fDot > fBest)
        {
            fBest = fDot;
            uBest = u;
        }
    }
    m_ucNormalIndex = static_cast<u8>(uBest);
}

bool Kelto_AI_NavVertex::ContainsPoint(const Kelto_Vector_3& xPoint, f32* pfDistanceSquared) const
{
    const Kelto_Vector_3 d = xPoint - m_xPosition;
    const f32 fDistanceSquared = d.MagnitudeSquared();
    // Written before any test, so the caller gets the distance for a rejected point too.
    if (pfDistanceSquared)
        *pfDistanceSquared = fDistanceSquared;
    const f32 fRadius = GetRadius();
    if (fDistanceSquared > fRadius * fRadius)
        return false;
    const Kelto_Vector_3& xNormal = GetNormal();
    // With normal (0, 0, 1), a point 2 m aside and 0.2 m below the centre gives v = (2, 0, -0.1)
    // and a dot of about -0.05, inside the cone; at 0.3 m below, the dot is about -0.1, outside.
    Kelto_Vector_3 v = xPoint - (m_xPosition - xNormal * fCONTAINS_CONE_DEPTH);
    v.Normalise();
    return v.Dot(xNormal) > fCONTAINS_CONE_DOT;
}

const Kelto_AI_NavVertex* Kelto_AI_NavVertex::GetConnectedWaypoint(u32 uIndex) const
{
    const Kelto_AI_NavConnection* pxConnection = GetConnection(uIndex);
    return pxConnection ? Kelto_AI_Navigation_System::GetWaypoint(pxConnection->m_usTarget) : nullptr;
}
