/*
 * Implements three solid shapes, a cuboid, a sphere and a cylinder, which answer the same
 * questions: whether a point, box or sphere meets them, where a ray hits and how far the surface
 * is. Turned cuboids and cylinders are stored upright beside a quaternion, and many queries turn
 * the point back into that upright frame, about the box centre or the cylinder's top centre. The
 * sphere carries an orientation along, but no test here uses it. The inverse turns need unit
 * quaternions. Reading checks a version word and the byte count before a shape takes new values.
 */
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_rayintersection.h"
#include "kelto/independent/core/maths/kelto_rotatedboundingbox.h"
#include "kelto/independent/debugging/kelto_debuglinerender.h"

namespace
{
// In a unit quaternion w is 1 only when x, y and z are 0, so one compare is enough. It is exact: a
// w of 0.9999 takes the full rotation path.
bool IsIdentity(const Kelto_Quat& q)
{
    return q.w == 1.0f;
}

// The point in the frame of a shape turned by q about xPivot.
Kelto_Vector_3 ToLocalFrame(const Kelto_Quat& q, const Kelto_Vector_3& xPivot, const Kelto_Vector_3& p)
{
    // The conjugate undoes the turn only for a unit quaternion. With pivot (1, 0, 0), a half turn
    // about Y and the point (3, 0, 0), the offset 2 becomes -2 and the result is (-1, 0, 0).
    const Kelto_Quat xInverse(-q.x, -q.y, -q.z, q.w);
    return xInverse.RotateVector(p - xPivot) + xPivot;
}

// The new orientation after turning by xRotation: its matrix times the old one.
Kelto_Quat RotatedOrientation(const Kelto_Matrix_3x3& xRotation, const Kelto_Quat& xOld)
{
    Kelto_Matrix_3x3 xOldMatrix;
    xOld.ToMatrix(xOldMatrix);
    return Kelto_Quat(xRotation * xOldMatrix);
}

bool CheckVersion(Kelto_Chunk_Stream& xStream, const char* szMessage)
{
    // The length is checked through the stream position: uVersion starts at 0, so a word cut short
    // could otherwise pass for version 0.
    const u32 uStart = xStream.GetPosition();
    u32 uVersion = 0;
    xStream >> uVersion;
    if (xStream.GetPosition() - uStart != 4)
    {
        KELTO_ASSERTF(false, "Volume chunk ends inside its version word");
        return false;
    }
    if (uVersion != 0)
    {
        KELTO_ASSERTF(false, "%s", szMessage);
        return false;
    }
    return true;
}

// Callers take uStart just before their fields and pass the summed size of those fields, so a
// chunk that ends early shows as a smaller advance.
bool CheckFieldsRead(Kelto_Chunk_Stream& xStream, u32 uStart, u32 uBytes)
{
    if (xStream.GetPosition() - uStart == uBytes)
        return true;
    KELTO_ASSERTF(false, "Volume chunk ends inside the shape");
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// Cuboid

Kelto_Volume_Cuboid::Kelto_Volume_Cuboid()
{
    m_xOrient.SetIdentity();
    m_xBox.SetZero();
    m_xBox.Grow(1.5f);
}

Kelto_Volume_Cuboid::Kelto_Volume_Cuboid(const Kelto_Bounding_Box& xBox, const Kelto_Quat& xOrient)
    : m_xOrient(xOrient), m_xBox(xBox)
{
}

// m_xBox holds the box before turning, and m_xOrient turns it about its own centre. Turning a
// world point the other way about that centre lets the plain axis-aligned tests be used.
Kelto_Vector_3 Kelto_Volume_Cuboid::ToLocal(const Kelto_Vector_3& xPoint) const
{
    if (IsIdentity(m_xOrient))
        return xPoint;
    return ToLocalFrame(m_xOrient, m_xBox.GetCentre(), xPoint);
}

bool Kelto_Volume_Cuboid::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    return m_xBox.Contains(ToLocal(xPoint));
}

bool Kelto_Volume_Cuboid::IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const
{
    if (IsIdentity(m_xOrient))
        return m_xBox.Intersects(xBox);
    Kelto_RotatedBoundingBox xTurned;
    xTurned.m_xBox = m_xBox;
    xTurned.m_xOrientation = m_xOrient;
    return xTurned.Intersects(xBox);
}

bool Kelto_Volume_Cuboid::IntersectsOBB(const Kelto_OBB& xBox) const
{
    Kelto_AMatrix3x3 xRotation;
    if (IsIdentity(m_xOrient))
        xRotation.SetIdentity();
    else
        m_xOrient.ToMatrix(xRotation);
    const Kelto_OBB xMine(Kelto_AVector3(m_xBox.GetSize() * 0.5f), Kelto_AVector3(m_xBox.GetCentre()), xRotation);
    return xMine.Intersects(xBox);
}

bool Kelto_Volume_Cuboid::IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const
{
    const Kelto_Vector_3 xLocal = ToLocal(xCentre);
    // The cube round the sphere: a centre off a corner can hit with the radius unchanged.
    if (!m_xBox.IntersectsSphere(xLocal, fRadius))
        return false;
    const float fDistance = Kelto_Maths::Sqrt(m_xBox.GetDistanceSquaredToPoint(xLocal));
    // The caller's radius is lowered to the distance from the box, never raised. A centre 2 away
    // with radius 3 comes back as 2; one off a corner by 2.5 in both x and y is about 3.54 away,
    // so the 3 stays.
    if (fDistance < fRadius)
        fRadius = fDistance;
    return true;
}

void Kelto_Volume_Cuboid::SetPosition(const Kelto_Vector_3& xPosition)
{
    m_xBox += xPosition - m_xBox.GetCentre();
}

void Kelto_Volume_Cuboid::Translate(const Kelto_Vector_3& xOffset)
{
    m_xBox += xOffset;
}

void Kelto_Volume_Cuboid::RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation)
{
    m_xOrient = RotatedOrientation(xRotation, m_xOrient);
    const Kelto_Vector_3 xCentre = m_xBox.GetCentre();
    // The centre swings round the pivot and the box is only shifted there; the turn itself is held
    // in m_xOrient.
    const Kelto_Vector_3 xNewCentre = (xCentre - xPivot) * xRotation + xPivot;
    m_xBox += xNewCentre - xCentre;
}

void Kelto_Volume_Cuboid::Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset)
{
    if (IsIdentity(xRotation))
    {
        m_xBox += xOffset;
        return;
    }
    const Kelto_Vector_3 xCentre = m_xBox.GetCentre();
    // The turn is about the world origin, not the box centre, and the offset is added after it. A
    // centre at (2, 0, 0) with a half turn about Y and offset (0, 1, 0) shifts the box by (-4, 1,
    // 0), to a centre of (-2, 1, 0).
    m_xBox += xOffset + xRotation.RotateVector(xCentre) - xCentre;
    m_xOrient = xRotation * m_xOrient;
    // Rounding makes repeated products drift from unit length, which ToLocalFrame and IsIdentity
    // depend on.
    m_xOrient.Normalise();
}

Kelto_Volume* Kelto_Volume_Cuboid::Clone() const
{
    return KELTO_NEW Kelto_Volume_Cuboid(m_xBox, m_xOrient);
}

void Kelto_Volume_Cuboid::Shrink(float fAmount)
{
    m_xBox.Shrink(fAmount);
}

float Kelto_Volume_Cuboid::GetDistanceToSurface(const Kelto_Vector_3& xPoint) const
{
    const Kelto_Vector_3 p = ToLocal(xPoint);
    if (!m_xBox.Contains(p))
        return Kelto_Maths::Sqrt(m_xBox.GetDistanceSquaredToPoint(p));
    // Inside, the nearest face decides: for a box from -1 to 1 on each axis and p at (0.7, 0, 0)
    // the gaps are 1.7, 0.3 and four of 1, giving 0.3. The result has no sign, so it does not tell
    // inside from outside.
    float fNearest = 9999999.0f;
    const float afFaces[6] = {p.x - m_xBox.MinX, m_xBox.MaxX - p.x, p.y - m_xBox.MinY,
                              m_xBox.MaxY - p.y, p.z - m_xBox.MinZ, m_xBox.MaxZ - p.z};
    for (float fFace : afFaces)
        if (fFace < fNearest)
            fNearest = fFace;
    return fNearest;
}

bool Kelto_Volume_Cuboid::IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                        float* pfDistance, Kelto_Vector_3* pxHit, bool* pbStartedInside,
                                        Kelto_Vector_3* pxNormal) const
{
    const bool bTurned = !IsIdentity(m_xOrient);
    Kelto_Vector_3 xLocalOrigin = xOrigin;
    Kelto_Vector_3 xLocalDirection = xDirection;
    const Kelto_Vector_3 xCentre = m_xBox.GetCentre();
    if (bTurned)
    {
        // The origin turns about the box centre, while the direction has no position and only
        // turns. Rotation keeps lengths, so fDistance holds in the world frame as it is.
        const Kelto_Quat xInverse(-m_xOrient.x, -m_xOrient.y, -m_xOrient.z, m_xOrient.w);
        xLocalOrigin = xInverse.RotateVector(xOrigin - xCentre) + xCentre;
        xLocalDirection = xInverse.RotateVector(xDirection);
    }
    float fDistance = 0.0f;
    bool bInside = false;
    Kelto_Vector_3 xHit;
    Kelto_Vector_3 xNormal;
    if (!Kelto_Maths::RayIntersectsBoundingBox(xLocalOrigin, xLocalDirection, m_xBox, &fDistance, &xHit, &bInside,
                                               &xNormal))
        return false;
    if (bInside)
    {
        // Exactly the caller's own values, not a round trip through the turned frame.
        xHit = xOrigin;
        xNormal = -xDirection;
    }
    else if (bTurned)
    {
        // The hit is a point and goes back about the centre; the normal is a direction and is only
        // turned.
        xHit = m_xOrient.RotateVector(xHit - xCentre) + xCentre;
        xNormal = m_xOrient.RotateVector(xNormal);
    }
    // Each output may be null, and on a miss none of them is written.
    if (pfDistance)
        *pfDistance = fDistance;
    if (pxHit)
        *pxHit = xHit;
    if (pbStartedInside)
        *pbStartedInside = bInside;
    if (pxNormal)
        *pxNormal = xNormal;
    return true;
}

int Kelto_Volume_Cuboid::RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const
{
    const Kelto_Vector_3 xCentre = m_xBox.GetCentre();
    // The box is moved to the origin and its centre passed separately, so the rotation turns it
    // about that centre.
    Kelto_Bounding_Box xCentred = m_xBox;
    xCentred += -xCentre;
    Kelto_Matrix_3x3 xRotation;
    m_xOrient.ToMatrix(xRotation);
    return xLines.AddBox(xCentred, xCentre, xRotation, uARGB);
}

void Kelto_Volume_Cuboid::RenderDebugPrimitive(u32 uARGB) const
{
    const Kelto_Vector_3 xCentre = m_xBox.GetCentre();
    Kelto_Bounding_Box xCentred = m_xBox;
    xCentred += -xCentre;
    Kelto_Primitive_Render::AddBoundingBoxIfEnabled(xCentred, xCentre, m_xOrient, uARGB);
}

void Kelto_Volume_Cuboid::GetBoundingBox(Kelto_Bounding_Box& xOut) const
{
    if (IsIdentity(m_xOrient))
    {
        xOut = m_xBox;
        return;
    }
    Kelto_Matrix_3x3 xRotation;
    m_xOrient.ToMatrix(xRotation);
    xOut.Transform(m_xBox, xRotation, true);
}

bool Kelto_Volume_Cuboid::Read(Kelto_Chunk_Stream& xStream)
{
    if (!CheckVersion(xStream, "Unknown chunk version loading Kelto_Volume_Cuboid"))
        return false;
    const u32 uStart = xStream.GetPosition();
    Kelto_Bounding_Box xBox;
    Kelto_Quat xOrient;
    xStream >> xBox >> xOrient;
    // 24 bytes of box and 16 of quaternion. The values stay in locals until the count fits, so a
    // chunk cut short leaves the shape as it was.
    if (!CheckFieldsRead(xStream, uStart, 40))
        return false;
    m_xBox = xBox;
    m_xOrient = xOrient;
    return true;
}

void Kelto_Volume_Cuboid::Write(Kelto_Chunk_Stream& xStream) const
{
    // The version word goes first and the fields follow in the order Read takes them.
    xStream << static_cast<unsigned int>(s_uCHUNKVERSION) << m_xBox << m_xOrient;
}

// ---------------------------------------------------------------------------
// Sphere

Kelto_Volume_Sphere::Kelto_Volume_Sphere() : m_xCentre(0.0f, 0.0f, 0.0f), m_fRadius(1.0f)
{
    m_xOrient.SetIdentity();
}

bool Kelto_Volume_Sphere::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    // Strict, so a point exactly on the surface is outside and a radius of 0 contains nothing. The
    // two box tests below count touching as a hit.
    return m_fRadius * m_fRadius > (m_xCentre - xPoint).MagnitudeSquared();
}

bool Kelto_Volume_Sphere::IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const
{
    return xBox.GetDistanceSquaredToPoint(m_xCentre) <= m_fRadius * m_fRadius;
}

bool Kelto_Volume_Sphere::IntersectsOBB(const Kelto_OBB& xBox) const
{
    const Kelto_AVector3 d = Kelto_AVector3(m_xCentre) - xBox.GetCentre();
    const Kelto_AMatrix3x3& m = xBox.GetOrientation();
    // The dot products give the sphere's centre along the box's own axes, where clamping each
    // value to the half extent finds the nearest point of the box. With half extents of 1 and a
    // centre at (3, 0, 0) the clamp gives 1 and the squared distance is 4, which a radius of 2
    // just reaches.
    const float afLocal[3] = {d.Dot(m.m_axColumns[0]), d.Dot(m.m_axColumns[1]), d.Dot(m.m_axColumns[2])};
    const float afHalf[3] = {xBox.GetHalfExtentX(), xBox.GetHalfExtentY(), xBox.GetHalfExtentZ()};
    float fDistanceSquared = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float fClamped = Kelto_Maths::Min(Kelto_Maths::Max(afLocal[k], -afHalf[k]), afHalf[k]);
        fDistanceSquared += (afLocal[k] - fClamped) * (afLocal[k] - fClamped);
    }
    return fDistanceSquared <= m_fRadius * m_fRadius;
}

bool Kelto_Volume_Sphere::IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const
{
    const float fDistance = (m_xCentre - xCentre).Magnitude();
    if (!(fDistance < m_fRadius + fRadius))
        return false;
    // The caller's radius becomes the gap to this surface, never more than it was. With distance
    // 5, own radius 2 and caller's radius 4 the spheres meet, as 5 is below 6, and fRadius becomes
    // 3; a centre inside this sphere gives 0.
    fRadius = Kelto_Maths::Min(Kelto_Maths::Max(fDistance - m_fRadius, 0.0f), fRadius);
    return true;
}

void Kelto_Volume_Sphere::RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation)
{
    m_xOrient = RotatedOrientation(xRotation, m_xOrient);
    m_xCentre = (m_xCentre - xPivot) * xRotation + xPivot;
}

void Kelto_Volume_Sphere::Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset)
{
    if (IsIdentity(xRotation))
    {
        m_xCentre += xOffset;
        return;
    }
    m_xCentre = xOffset + xRotation.RotateVector(m_xCentre);
    m_xOrient = xRotation * m_xOrient;
    m_xOrient.Normalise();
}

Kelto_Volume* Kelto_Volume_Sphere::Clone() const
{
    Kelto_Volume_Sphere* pxCopy = KELTO_NEW Kelto_Volume_Sphere;
    if (pxCopy)
        *pxCopy = *this;
    return pxCopy;
}

void Kelto_Volume_Sphere::Shrink(float fAmount)
{
    m_fRadius -= fAmount;
    // Held at 0 because several tests square the radius, where a negative one would act like its
    // positive size.
    if (m_fRadius < 0.0f)
        m_fRadius = 0.0f;
}

float Kelto_Volume_Sphere::GetDistanceToSurface(const Kelto_Vector_3& xPoint) const
{
    return Kelto_Maths::Abs((xPoint - m_xCentre).Magnitude() - m_fRadius);
}

bool Kelto_Volume_Sphere::IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                        float* pfDistance, Kelto_Vector_3* pxHit, bool* pbStartedInside,
                                        Kelto_Vector_3* pxNormal) const
{
    float fDistance = 0.0f;
    if (!Kelto_Maths::RayIntersectsSphere(xOrigin, xDirection, m_xCentre, m_fRadius, &fDistance))
        return false;
    // A distance of exactly 0 is taken as a start inside, and the normal then points back along
    // the ray as it does for the cuboid.
    const bool bInside = fDistance == 0.0f;
    const Kelto_Vector_3 xHit = xOrigin + xDirection * fDistance;
    if (pfDistance)
        *pfDistance = fDistance;
    if (pxHit)
        *pxHit = xHit;
    if (pbStartedInside)
        *pbStartedInside = bInside;
    if (pxNormal)
    {
        Kelto_Vector_3 xNormal = xHit - m_xCentre;
        // With a radius of 0 the hit can be the centre itself, which leaves no direction to
        // normalise, so the reversed ray stands in.
        if (bInside || xNormal.Normalise() == 0.0f)
            xNormal = -xDirection;
        *pxNormal = xNormal;
    }
    return true;
}

int Kelto_Volume_Sphere::RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const
{
    return xLines.AddSphere(m_xCentre, m_fRadius, uARGB, 16, 8);
}

void Kelto_Volume_Sphere::RenderDebugPrimitive(u32 uARGB) const
{
    Kelto_Primitive_Render::AddSphereIfEnabled(Kelto_Vector_3(m_xCentre), m_fRadius, uARGB, 16, 8);
}

void Kelto_Volume_Sphere::GetBoundingBox(Kelto_Bounding_Box& xOut) const
{
    xOut.SetZero();
    xOut.Grow(m_fRadius);
    xOut += m_xCentre;
}

bool Kelto_Volume_Sphere::Read(Kelto_Chunk_Stream& xStream)
{
    if (!CheckVersion(xStream, "Unknown chunk version loading Kelto_Volume_Sphere"))
        return false;
    const u32 uStart = xStream.GetPosition();
    Kelto_Vector_3 xCentre;
    float fRadius = 0.0f;
    Kelto_Quat xOrient;
    xStream >> xCentre >> fRadius >> xOrient;
    // 12 bytes of centre, 4 of radius and 16 of quaternion.
    if (!CheckFieldsRead(xStream, uStart, 32))
        return false;
    m_xCentre = xCentre;
    m_fRadius = fRadius;
    m_xOrient = xOrient;
    return true;
}

void Kelto_Volume_Sphere::Write(Kelto_Chunk_Stream& xStream) const
{
    xStream << static_cast<unsigned int>(s_uCHUNKVERSION) << m_xCentre << m_fRadius << m_xOrient;
}

// ---------------------------------------------------------------------------
// Cylinder

Kelto_Volume_Cylinder::Kelto_Volume_Cylinder() : m_xTop(0.0f, 0.0f, 0.0f), m_fRadius(1.0f), m_fHeight(1.0f)
{
    m_xOrient.SetIdentity();
}

Kelto_Volume_Cylinder::Kelto_Volume_Cylinder(const Kelto_Vector_3& xTop, const Kelto_Quat& xOrient, float fRadius,
                                             float fHeight)
    : m_xOrient(xOrient), m_xTop(xTop), m_fRadius(fRadius), m_fHeight(fHeight)
{
}

// The body hangs from m_xTop along local -Y, so this unit vector points from the top disc to the
// bottom one.
Kelto_Vector_3 Kelto_Volume_Cylinder::GetAxis() const
{
    if (IsIdentity(m_xOrient))
        return Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    return m_xOrient.RotateVector(Kelto_Vector_3(0.0f, -1.0f, 0.0f));
}

bool Kelto_Volume_Cylinder::ContainsPoint(const Kelto_Vector_3& xPoint) const
{
    const Kelto_Vector_3 p = IsIdentity(m_xOrient) ? xPoint : ToLocalFrame(m_xOrient, m_xTop, xPoint);
    // In the upright frame the body spans y from m_xTop.y - m_fHeight to m_xTop.y, ends included:
    // a top at 5 and a height of 3 give 2 to 5. The radius test is strict, so a point on the
    // curved side is outside.
    if (p.y > m_xTop.y)
        return false;
    if (p.y < m_xTop.y - m_fHeight)
        return false;
    const float dx = p.x - m_xTop.x;
    const float dz = p.z - m_xTop.z;
    return m_fRadius * m_fRadius > dx * dx + dz * dz;
}

bool Kelto_Volume_Cylinder::IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const
{
    return Kelto_Maths::OBBIntersectsCylinder(Kelto_OBB(xBox), m_xTop, GetAxis(), m_fRadius, m_fHeight);
}

bool Kelto_Volume_Cylinder::IntersectsOBB(const Kelto_OBB& xBox) const
{
    return Kelto_Maths::OBBIntersectsCylinder(xBox, m_xTop, GetAxis(), m_fRadius, m_fHeight);
}

bool Kelto_Volume_Cylinder::IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const
{
    const Kelto_Vector_3 a = GetAxis();
    // s is how far down the axis the nearest axis point lies, held between the two ends. Top (0,
    // 5, 0), height 3 and centre (4, 4, 0) give s 1, axis point (0, 4, 0) and distance 4. With own
    // radius 1 and caller's radius 3.5 that is a hit, as 4 is below 4.5, and fRadius becomes 3.
    const float s = Kelto_Maths::Min(Kelto_Maths::Max((xCentre - m_xTop).Dot(a), 0.0f), m_fHeight);
    const float fDistance = (xCentre - (m_xTop + a * s)).Magnitude();
    if (!(fDistance < fRadius + m_fRadius))
        return false;
    fRadius = Kelto_Maths::Min(Kelto_Maths::Max(fDistance - m_fRadius, 0.0f), fRadius);
    return true;
}

void Kelto_Volume_Cylinder::RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation)
{
    m_xOrient = RotatedOrientation(xRotation, m_xOrient);
    m_xTop = (m_xTop - xPivot) * xRotation + xPivot;
}

void Kelto_Volume_Cylinder::Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset)
{
    if (IsIdentity(xRotation))
    {
        m_xTop += xOffset;
        return;
    }
    // The orientation turns the body about m_xTop, so moving that one point and turning the
    // quaternion carries the whole cylinder along.
    m_xTop = xOffset + xRotation.RotateVector(m_xTop);
    m_xOrient = xRotation * m_xOrient;
    m_xOrient.Normalise();
}

Kelto_Volume* Kelto_Volume_Cylinder::Clone() const
{
    return KELTO_NEW Kelto_Volume_Cylinder(m_xTop, m_xOrient, m_fRadius, m_fHeight);
}

void Kelto_Volume_Cylinder::Shrink(float fAmount)
{
    m_fRadius -= 2.0f * fAmount;
    m_fHeight -= fAmount;
    m_xTop.y -= 0.5f * fAmount;
    if (m_fRadius < 0.0f)
        m_fRadius = 0.0f;
    if (m_fHeight < 0.0f)
        m_fHeight = 0.0f;
}

namespace
{
float DistanceToSegment(const Kelto_Vector_3& p, const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    Kelto_Vector_3 xNearest;
    Kelto_Maths::NearestPointOnLineSegment(a, b, p, xNearest);
    return (p - xNearest).Magnitude();
}
} // namespace

// Works in the half-plane through the axis and the point, where the surface is two line segments:
// the nearer disc from centre to rim, and the side from rim to rim. With radius 2, height 4 and a
// local point (1.5, -1, 0) the top disc is 1 away and the side 0.5, so the result is 0.5. Like the
// cuboid's, it has no sign.
float Kelto_Volume_Cylinder::GetDistanceToSurface(const Kelto_Vector_3& xPoint) const
{
    const Kelto_Vector_3 p =
        (IsIdentity(m_xOrient) ? xPoint : ToLocalFrame(m_xOrient, m_xTop, xPoint)) - m_xTop;
    // Past half the height the bottom disc is the nearer one, so the other disc need not be
    // measured.
    const bool bBottom = p.y < -m_fHeight * 0.5f;
    const float fDiscY = bBottom ? -m_fHeight : 0.0f;
    const float fOtherY = bBottom ? 0.0f : -m_fHeight;
    // On the axis there is no rim direction: the rim point on local +X stands in.
    float fRimX = m_fRadius;
    float fRimZ = 0.0f;
    const float fAcross = Kelto_Maths::Sqrt(p.x * p.x + p.z * p.z);
    if (fAcross > 0.0f)
    {
        fRimX = p.x * m_fRadius / fAcross;
        fRimZ = p.z * m_fRadius / fAcross;
    }
    const Kelto_Vector_3 xDiscCentre(0.0f, fDiscY, 0.0f);
    const Kelto_Vector_3 xRim(fRimX, fDiscY, fRimZ);
    const Kelto_Vector_3 xOtherRim(fRimX, fOtherY, fRimZ);
    return Kelto_Maths::Min(DistanceToSegment(p, xDiscCentre, xRim), DistanceToSegment(p, xRim, xOtherRim));
}

bool Kelto_Volume_Cylinder::IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection,
                                          float* pfDistance, Kelto_Vector_3* pxHit, bool* pbStartedInside,
                                          Kelto_Vector_3* pxNormal) const
{
    const Kelto_Vector_3 a = GetAxis();
    float fDistance = 0.0f;
    int iFace = 0;
    if (!Kelto_Maths::RayIntersectsCappedCylinder(xOrigin, xDirection, m_xTop, a * m_fHeight, m_fRadius, fDistance,
                                                  iFace))
        return false;
    const bool bInside = fDistance == 0.0f;
    const Kelto_Vector_3 xHit = xOrigin + xDirection * fDistance;
    if (pfDistance)
        *pfDistance = fDistance;
    if (pxHit)
        *pxHit = xHit;
    if (pbStartedInside)
        *pbStartedInside = bInside;
    if (pxNormal)
    {
        Kelto_Vector_3 xNormal;
        if (bInside)
            xNormal = -xDirection;
        else
        {
            // The axis points downwards, so face -1, the top, faces against it and face 1, the
            // bottom, along it.
            switch (iFace)
            {
            case -1:
                xNormal = -a;
                break;
            case 1:
                xNormal = a;
                break;
            case 0:
            {
                const Kelto_Vector_3 xFromTop = xHit - m_xTop;
                // Taking away the part along the axis leaves the direction straight out from it: a
                // hit 3 down and 2 out keeps only the 2 out, which is normalised below.
                xNormal = xFromTop - a * xFromTop.Dot(a);
                break;
            }
            default:
                KELTO_ASSERTF(false, "Invalid hit face (%d)", iFace);
                xNormal = -a;
                break;
            }
            xNormal.Normalise();
        }
        *pxNormal = xNormal;
    }
    return true;
}

int Kelto_Volume_Cylinder::RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const
{
    // The height is passed negated because the body extends from m_xTop towards local -Y.
    return xLines.AddCylinder(m_xTop, m_xOrient, m_fRadius, -m_fHeight, uARGB, 8);
}

void Kelto_Volume_Cylinder::RenderDebugPrimitive(u32 uARGB) const
{
    Kelto_Primitive_Render::AddCylinderIfEnabled(Kelto_Vector_3(m_xTop), m_xOrient, -m_fHeight, m_fRadius, 8, uARGB);
}

void Kelto_Volume_Cylinder::GetBoundingBox(Kelto_Bounding_Box& xOut) const
{
    // Built with the top centre at the origin, y from -m_fHeight to 0, so the turn can be applied
    // first and m_xTop added last for both branches.
    const Kelto_Bounding_Box xLocal(-m_fRadius, m_fRadius, -m_fHeight, 0.0f, -m_fRadius, m_fRadius);
    if (IsIdentity(m_xOrient))
        xOut = xLocal;
    else
    {
        Kelto_Matrix_3x3 xRotation;
        m_xOrient.ToMatrix(xRotation);
        xOut.Transform(xLocal, xRotation, false);
    }
    xOut += m_xTop;
}

bool Kelto_Volume_Cylinder::Read(Kelto_Chunk_Stream& xStream)
{
    if (!CheckVersion(xStream, "Unknown chunk version loading Kelto_Volume_Cylinder"))
        return false;
    const u32 uStart = xStream.GetPosition();
    Kelto_Vector_3 xTop;
    float fRadius = 0.0f;
    float fHeight = 0.0f;
    Kelto_Quat xOrient;
    xStream >> xTop >> fRadius >> fHeight >> xOrient;
    // 12 bytes of top centre, 4 of radius, 4 of height and 16 of quaternion; as in the other
    // shapes, members change only after this check.
    if (!CheckFieldsRead(xStream, uStart, 36))
        return false;
    m_xTop = xTop;
    m_fRadius = fRadius;
    m_fHeight = fHeight;
    m_xOrient = xOrient;
    return true;
}

void Kelto_Volume_Cylinder::Write(Kelto_Chunk_Stream& xStream) const
{
    xStream << static_cast<unsigned int>(s_uCHUNKVERSION) << m_xTop << m_fRadius << m_fHeight << m_xOrient;
}
