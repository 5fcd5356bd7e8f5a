/*
 * Tests points, rays and boxes against attractors, each an axis between two nodes with a radius
 * around it, and manages their link arrays. The relative kind keeps its nodes in its parent's
 * space, and Refresh writes their world positions into the m_axNodes that the inherited tests
 * read. Refresh must therefore succeed in a frame before those tests reflect the parent's current
 * position. The parent is found through a replaceable function shared by all relative attractors.
 */
#include "kelto/independent/attractors/kelto_attractor_compiled.h"

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Used both as a length, for axes too short to work with, and as a limit for rays almost parallel
// to the axis.
const f32 fSHORTEST_AXIS = 0.0001f;

// Returns a reference so that SetParentLookup can assign through it. Being a local static, it is
// ready on first use.
Kelto_Attractor_Relative::ParentLookup& Lookup()
{
    static Kelto_Attractor_Relative::ParentLookup s_pfn = &Kelto_Attractor_Relative::FindParent;
    return s_pfn;
}

// Takes each matrix entry as a row: rows (0,-1,0), (1,0,0), (0,0,1) turn (1,0,0) into (0,1,0).
Kelto_Vector_3 Rotate(const Kelto_Matrix_3x3& xMatrix, const Kelto_Vector_3& xVector)
{
    return Kelto_Vector_3(xMatrix[0].Dot(xVector), xMatrix[1].Dot(xVector), xMatrix[2].Dot(xVector));
}
} // namespace

Kelto_Attractor::~Kelto_Attractor() { FreeOwnLinks(); }

// Leaves m_puLinks as it was, so a caller that keeps the object must overwrite the pointer
// straight away.
void Kelto_Attractor::FreeOwnLinks()
{
    if (m_bOwnsLinks)
        delete[] m_puLinks;
    m_bOwnsLinks = false;
}

// The array is borrowed: it must stay alive as long as the attractor uses it, and is not freed
// here.
void Kelto_Attractor::SetLinks(u32 uNumLinks, const u32* puLinks)
{
    // An array of its own would be lost by the overwrite: free it first.
    FreeOwnLinks();
    m_uNumLinks = uNumLinks;
    m_puLinks = puLinks;
}

// Takes ownership; the array must come from new[], since it is released with delete[]. A null
// array forces the count to 0.
void Kelto_Attractor::SetOwnLinks(u32 uNumLinks, u32* puLinks)
{
    FreeOwnLinks();
    m_uNumLinks = puLinks ? uNumLinks : 0;
    m_puLinks = puLinks;
    m_bOwnsLinks = puLinks != nullptr;
}

void Kelto_Attractor::TakeOver(Kelto_Attractor& rxOther)
{
    FreeOwnLinks();
    m_fRadius = rxOther.m_fRadius;
    m_uDataWord = rxOther.m_uDataWord;
    m_uID = rxOther.m_uID;
    m_uFlags = rxOther.m_uFlags;
    m_uNumLinks = rxOther.m_uNumLinks;
    m_puLinks = rxOther.m_puLinks;
    m_bOwnsLinks = rxOther.m_bOwnsLinks;
    // The source gives up its links, otherwise both destructors would delete the same array. Its
    // other fields stay as they were.
    rxOther.m_uNumLinks = 0;
    rxOther.m_puLinks = nullptr;
    rxOther.m_bOwnsLinks = false;
}

Kelto_Attractor_Compiled::Kelto_Attractor_Compiled() : m_xDirection(0.0f, 0.0f, 0.0f)
{
    m_axNodes[0] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_axNodes[1] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Attractor_Compiled::~Kelto_Attractor_Compiled() = default;

void Kelto_Attractor_Compiled::TakeOverCompiled(Kelto_Attractor_Compiled& rxOther)
{
    TakeOver(rxOther);
    m_axNodes[0] = rxOther.m_axNodes[0];
    m_axNodes[1] = rxOther.m_axNodes[1];
    m_xDirection = rxOther.m_xDirection;
}

void Kelto_Attractor_Compiled::GetDirection(Kelto_Vector_3& rxDirection) { rxDirection = m_xDirection; }

const Kelto_Vector_3& Kelto_Attractor_Compiled::GetNode(s32 iIndex) const
{
    if (iIndex < 0 || iIndex >= 2)
    {
        KELTO_ASSERT((iIndex >= 0) && (iIndex < 2), "GetNode index out of range 0-1");
        return m_axNodes[0];
    }
    return m_axNodes[iIndex];
}

// Only the lowest bit of the index counts, so 2 writes node 0 and 3 writes node 1. GetNode instead
// asserts on such an index and returns node 0.
void Kelto_Attractor_Compiled::SetNode(s32 iIndex, const Kelto_Vector_3& xNode) { m_axNodes[iIndex & 1] = xNode; }

f32 Kelto_Attractor_Compiled::GetAxisLength() const { return (m_axNodes[1] - m_axNodes[0]).Magnitude(); }

void Kelto_Attractor_Compiled::GetAxisDirection(Kelto_Vector_3& rxDirection) const
{
    Kelto_Vector_3 xAxis = m_axNodes[1] - m_axNodes[0];
    const f32 fLength = xAxis.Magnitude();
    // Coincident nodes give a zero vector instead of a division by zero.
    rxDirection = fLength > 0.0f ? xAxis * (1.0f / fLength) : xAxis;
}

// Returns the length and gives the unit axis. For coincident nodes the axis stays zero, so
// projections onto it are 0 and the callers measure from node 0.
f32 Kelto_Attractor_Compiled::GetAxis(Kelto_Vector_3& rxAxis) const
{
    rxAxis = m_axNodes[1] - m_axNodes[0];
    const f32 fLength = rxAxis.Magnitude();
    if (fLength > 0.0f)
        rxAxis = rxAxis * (1.0f / fLength);
    KELTO_ASSERTF(fLength > fSHORTEST_AXIS, "Ridiculously short attractor? (ID: %i)", static_cast<s32>(GetID()));
    return fLength;
}

// The shape is a cylinder with flat ends, lengthened by fMargin at both ends but not widened. With
// nodes at x = 0 and 10, radius 2 and margin 1, (10.5,1,0) is within and (11.5,0,0) is not.
bool Kelto_Attractor_Compiled::IsPointWithin(const Kelto_Vector_3& xPoint, f32 fMargin, f32 fRadiusOverride) const
{
    Kelto_Vector_3 xAxis;
    const f32 fLength = GetAxis(xAxis);
    const f32 t = (xPoint - m_axNodes[0]).Dot(xAxis);
    if (-fMargin > t || t > fLength + fMargin)
        return false;
    // An override of zero or less means the attractor's own radius.
    const f32 r = fRadiusOverride > 0.0f ? fRadiusOverride : GetRadius();
    const Kelto_Vector_3 xOnAxis = m_axNodes[0] + xAxis * t;
    return (xPoint - xOnAxis).MagnitudeSquared() <= r * r;
}

// The parameter is a distance from node 0 along the axis, not a fraction. With length 10 and
// margin 1, a point projecting to 14 is clamped to 11; without bClamp the axis counts as an
// endless line. Null outputs are skipped.
void Kelto_Attractor_Compiled::GetClosestPoint(const Kelto_Vector_3& xPoint, f32 fMargin, f32* pfParameter,
                                               Kelto_Vector_3* pxClosest, f32* pfDistance, Kelto_Vector_3* pxOffset,
                                               bool bClamp) const
{
    Kelto_Vector_3 xAxis;
    const f32 fLength = GetAxis(xAxis);
    f32 t = (xPoint - m_axNodes[0]).Dot(xAxis);
    if (bClamp)
    {
        if (t < -fMargin)
            t = -fMargin;
        else if (t > fLength + fMargin)
            t = fLength + fMargin;
    }
    const Kelto_Vector_3 xClosest = m_axNodes[0] + xAxis * t;
    const Kelto_Vector_3 xOffset = xPoint - xClosest;
    if (pfParameter)
        *pfParameter = t;
    if (pxClosest)
        *pxClosest = xClosest;
    if (pfDistance)
        *pfDistance = xOffset.Magnitude();
    if (pxOffset)
        *pxOffset = xOffset;
}

bool Kelto_Attractor_Compiled::PassesBodyTest(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xAxis,
                                              f32 fRadiusSquared) const
{
    const Kelto_Vector_3 xFromNode0 = xPoint - m_axNodes[0];
    const f32 fAlong = xFromNode0.Dot(xAxis);
    const Kelto_Vector_3 xAcross = xFromNode0 - xAxis * fAlong;
    if (xAcross.MagnitudeSquared() > fRadiusSquared)
        return false;
    // The product is negative only beyond an end: on an axis of length 10, position 4 gives 4 * 6
    // = 24 and position 12 gives 12 * -2 = -24.
    return fAlong * (m_axNodes[1] - xPoint).Dot(xAxis) >= 0.0f;
}

// Here the ends are round, unlike in IsPointWithin. Distances count in lengths of xDirection, so
// fLength is a world distance only if the direction is a unit vector.
bool Kelto_Attractor_Compiled::IntersectsRay(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
                                             f32 fLength) const
{
    const f32 r = GetRadius();
    if (r <= 0.0f)
        return false;
    Kelto_Vector_3 xAxis = m_axNodes[1] - m_axNodes[0];
    const f32 fAxisLength = xAxis.Magnitude();
    if (fAxisLength < fSHORTEST_AXIS)
        return false;
    xAxis = xAxis * (1.0f / fAxisLength);

    f32 fDistance = 0.0f;
    // A sphere around the whole shape rejects distant rays before the finer tests.
    const Kelto_Vector_3 xCentre = (m_axNodes[0] + m_axNodes[1]) * 0.5f;
    if (!Kelto_Maths::RayIntersectsSphere(xStart, xDirection, xCentre, r + fAxisLength, &fDistance) ||
        fDistance > fLength)
        return false;
    for (const Kelto_Vector_3& xNode : m_axNodes)
        if (Kelto_Maths::RayIntersectsSphere(xStart, xDirection, xNode, r, &fDistance) && fDistance <= fLength)
            return true;

    const f32 fRadiusSquared = r * r;
    // The double cross product gives the part of the direction across the axis, reversed. It
    // shrinks to nothing as the ray becomes parallel, and the limit below keeps the divisor from
    // reaching zero.
    Kelto_Vector_3 xNormal = xAxis ^ (xAxis ^ xDirection);
    if (xNormal.Magnitude() > fSHORTEST_AXIS)
    {
        xNormal.Normalise();
        // The distance at which the ray passes closest to the axis line; if that point misses the
        // body, the ray's two ends remain to be tried.
        const f32 e = (m_axNodes[0] - xStart).Dot(xNormal) / xDirection.Dot(xNormal);
        if (e >= 0.0f && e <= fLength && PassesBodyTest(xStart + xDirection * e, xAxis, fRadiusSquared))
            return true;
    }
    // Covers parallel rays, and rays that start or stop inside the body before their closest
    // approach.
    if (PassesBodyTest(xStart, xAxis, fRadiusSquared))
        return true;
    return PassesBodyTest(xStart + xDirection * fLength, xAxis, fRadiusSquared);
}

Kelto_Bounding_Box Kelto_Attractor_Compiled::GetBounds() const
{
    Kelto_Bounding_Box xBounds;
    xBounds.Enclose(m_axNodes[0]);
    xBounds.Enclose(m_axNodes[1]);
    xBounds.Grow(GetRadius());
    return xBounds;
}

bool Kelto_Attractor_Compiled::IntersectsBox(const Kelto_Bounding_Box& xBox) const
{
    // Compares boxes only, so a slanted attractor can match a box that its body does not touch.
    return GetBounds().Intersects(xBox);
}

// The frame number starts at 0xFFFFFFFF so that the first Refresh does not take the nodes for
// already refreshed.
Kelto_Attractor_Relative::Kelto_Attractor_Relative()
    : m_uParentGuid(0), m_uRefreshedFrame(0xFFFFFFFFu), m_bValid(false)
{
    m_axLocalNodes[0] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_axLocalNodes[1] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

Kelto_Attractor_Relative::~Kelto_Attractor_Relative() = default;

void Kelto_Attractor_Relative::SetParentLookup(ParentLookup pfnLookup)
{
    // Null restores the built-in lookup.
    Lookup() = pfnLookup ? pfnLookup : &Kelto_Attractor_Relative::FindParent;
}

// Server and client keep separate entities, so the GUID is looked up on the side that is running.
// Without a parent the outputs are not written.
bool Kelto_Attractor_Relative::FindParent(u32 uParentGuid, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    if (Kelto_Network::IsServer())
    {
        Kelto_ServerEntity_PhysicalObject* pxParent = Kelto_ServerEntity_PhysicalObject::FindByGUID(uParentGuid);
        if (!pxParent)
            return false;
        rxPosition = pxParent->GetPosition();
        rxOrientation = pxParent->GetOrientation();
        return true;
    }
    Kelto_ClientEntity_PhysicalObject* pxParent = Kelto_ClientEntity_PhysicalObject::FindByGUID(uParentGuid);
    if (!pxParent)
        return false;
    rxPosition = pxParent->GetPosition();
    rxOrientation = pxParent->GetOrientation();
    return true;
}

// Asks for the parent on each call, independently of Refresh. If there is none, the direction
// comes back unrotated, in local space.
void Kelto_Attractor_Relative::GetDirection(Kelto_Vector_3& rxDirection)
{
    rxDirection = m_xDirection;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (Lookup()(m_uParentGuid, xPosition, xOrientation))
        rxDirection = Rotate(xOrientation, m_xDirection);
}

// Does the lookup at most once per frame number; later calls return the stored result, a failure
// included. After a failure the nodes keep their previous world positions, so callers must check
// the result.
bool Kelto_Attractor_Relative::Refresh()
{
    const u32 uFrame = Kelto_Timers::GetFrameNumber();
    if (m_uRefreshedFrame == uFrame)
        return m_bValid;
    m_bValid = false;
    m_uRefreshedFrame = uFrame;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (!Lookup()(m_uParentGuid, xPosition, xOrientation))
        return false;
    // Rotates before translating: with an unrotated parent at (5,0,0), local node (1,0,0) lands at
    // (6,0,0).
    for (u32 i = 0; i < 2; ++i)
        m_axNodes[i] = xPosition + Rotate(xOrientation, m_axLocalNodes[i]);
    m_bValid = true;
    return true;
}
