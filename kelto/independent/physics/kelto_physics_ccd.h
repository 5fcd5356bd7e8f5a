#ifndef KELTO_PHYSICS_CCD_H
#define KELTO_PHYSICS_CCD_H

// Collision tests between convex shapes: Minkowski portal refinement on
// support functions (penetration and swept), closed-form separating-axis and
// sphere tests, and the contact points built from the support features along
// a contact normal. Normals point from the second shape towards the first:
// moving the first shape along the normal separates the pair. No test keeps
// state between calls.

#include "kelto/independent/core/maths/kelto_obb.h"

class Kelto_Physics_RigidBodyInstance;
class Kelto_Physics_Ragdoll_CollisionObject;
// A ragdoll's rigid part, as the tests see it.
using Kelto_Physics_RagdollPart = Kelto_Physics_Ragdoll_CollisionObject;

// A static triangle; its normal (v1 - v0) x (v2 - v0) faces the side from
// which the corners run counter-clockwise.
class Kelto_Physics_Triangle
{
public:
    Kelto_Physics_Triangle() = default;
    Kelto_Physics_Triangle(const Kelto_AVector3& v0, const Kelto_AVector3& v1, const Kelto_AVector3& v2)
        : m_axVertices{v0, v1, v2}
    {
    }

    const Kelto_AVector3& operator[](int i) const { return m_axVertices[i]; }
    Kelto_AVector3& operator[](int i) { return m_axVertices[i]; }
    const Kelto_AVector3* GetVertices() const { return m_axVertices; }
    Kelto_AVector3 GetCentroid() const { return (m_axVertices[0] + m_axVertices[1] + m_axVertices[2]) * 0.33333334f; }
    // Not normalised.
    Kelto_AVector3 GetNormal() const
    {
        return (m_axVertices[1] - m_axVertices[0]) ^ (m_axVertices[2] - m_axVertices[0]);
    }

    // The face (3 points), an edge (2) or the vertex (1) lying furthest against d.
    u32 GetSupportFeature(const Kelto_AVector3& d, Kelto_AVector3* axPoints) const;

private:
    Kelto_AVector3 m_axVertices[3];
};

// A moving convex shape: at most one of body, triangle, ragdoll part and
// query shape; with none the support is the origin.
class Kelto_Physics_CCDShape
{
public:
    // Query shapes are swept as a box (any other kind), a sphere or a capsule.
    enum QueryKind
    {
        QUERY_BOX = 0,
        QUERY_SPHERE = 1,
        QUERY_CAPSULE = 2,
    };

    Kelto_Physics_CCDShape();
    explicit Kelto_Physics_CCDShape(const Kelto_Physics_RigidBodyInstance* pxBody);
    Kelto_Physics_CCDShape(const Kelto_Physics_RigidBodyInstance* pxBody, const Kelto_AVector3& xStart,
                           const Kelto_AVector3& xEnd);
    explicit Kelto_Physics_CCDShape(const Kelto_Physics_Triangle* pxTriangle);
    explicit Kelto_Physics_CCDShape(const Kelto_Physics_RagdollPart* pxPart);
    // The box's own centre is ignored: the shape sits at start and end.
    Kelto_Physics_CCDShape(const Kelto_OBB* pxQueryShape, s32 iQueryKind, const Kelto_AVector3& xStart,
                           const Kelto_AVector3& xEnd);

    const Kelto_AVector3& GetStart() const { return m_xStart; }
    const Kelto_AVector3& GetEnd() const { return m_xEnd; }
    void SetEnd(const Kelto_AVector3& xEnd) { m_xEnd = xEnd; }

    // The point of the shape (at its start or end) with the smallest dot product with d.
    Kelto_AVector3 GetSupportPoint(const Kelto_AVector3& d, bool bAtStart) const;
    // The support at the end, Minkowski-summed with the segment from 0 to m.
    Kelto_AVector3 GetSweptSupportPoint(const Kelto_AVector3& d, const Kelto_AVector3& m) const
    {
        const Kelto_AVector3 p = GetSupportPoint(d, false);
        return m.Dot(d) < 0.0f ? p + m : p;
    }
    // The long box axis scaled by its half extent (rigid box bodies only), else zero.
    Kelto_AVector3 GetLongAxis() const;

private:
    Kelto_AVector3 GetBodySupportPoint(const Kelto_AVector3& d, const Kelto_AVector3& c, bool bAtStart) const;

    Kelto_AVector3 m_xStart;
    Kelto_AVector3 m_xEnd;
    const Kelto_Physics_RigidBodyInstance* m_pxBody;
    const Kelto_Physics_Triangle* m_pxTriangle;
    const Kelto_Physics_RagdollPart* m_pxRagdollPart;
    const Kelto_OBB* m_pxQueryShape;
    s32 m_iQueryKind;
};

// Support of a box, sphere or capsule proxy with the given half extents and
// axes (columns of the orientation), placed at c: the point with the smallest
// dot product with d. Kinds: 1 sphere, 2 capsule, anything else a box.
Kelto_AVector3 Kelto_Physics_CCD_GetProxySupport(s32 iKind, const Kelto_AVector3& xHalfExtents,
                                                 const Kelto_AMatrix3x3& xAxes, const Kelto_AVector3& c,
                                                 const Kelto_AVector3& d);

// The axis (0 x, 1 y, 2 z) of the largest half extent, ties going to z over
// x and y and to y over x; its half extent; and the larger of the other two.
void Kelto_Physics_CCD_GetCapsuleAxis(const Kelto_AVector3& xHalfExtents, u32& uAxis, float& fLength, float& fRadius);

// A point inside B - A: the difference of the centres, moved along a long box
// axis (longer than 2 m) towards the other shape.
Kelto_AVector3 Kelto_Physics_CCD_GetInteriorPoint(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                                  bool bAtStart);
Kelto_AVector3 Kelto_Physics_CCD_GetInteriorPoint(const Kelto_AVector3& xCentreA, const Kelto_AVector3& xCentreB,
                                                  const Kelto_AVector3& xLongAxisA,
                                                  const Kelto_AVector3& xLongAxisB);

// Overlap at the end positions; the separation is negative while they penetrate.
bool Kelto_Physics_CCD_MPR_Test(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                Kelto_AVector3& xNormal, float& fSeparation, bool bUseGivenNormal);
// Touch of A, moving relative to B over the step; 1 - the back-out fraction is the time of impact.
bool Swept_MPR_Test(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB, Kelto_AVector3& xNormal,
                    float& fBackOutFraction, float& fDepth);
bool Kelto_Physics_CCD_SweptOverlap(const Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                    Kelto_AVector3& xNormal);
// A's end is moved while bisecting and restored before the answer.
bool Kelto_Physics_CCD_BisectTimeOfImpact(Kelto_Physics_CCDShape& xA, const Kelto_Physics_CCDShape& xB,
                                          Kelto_AVector3& xNormal, float& fBackOutFraction);
// The overlap test above of a ragdoll part at its current place against a static triangle, started from the
// centroid's direction; the normal points from the triangle towards the part.
bool Kelto_Physics_CCD_MPR_TestRagdollPartTriangle(const Kelto_Physics_RagdollPart& xPart,
                                                   const Kelto_Physics_Triangle& xTriangle, Kelto_AVector3& xNormal,
                                                   float& fSeparation);

// Separating-axis tests.
bool Kelto_Physics_CCD_BoxBoxPenetration(const Kelto_OBB& xA, const Kelto_OBB& xB, float& fDepth,
                                         Kelto_AVector3& xNormal);
bool Kelto_Physics_CCD_SweptBoxBox(const Kelto_OBB& xA, const Kelto_OBB& xB, const Kelto_AVector3& xMotion,
                                   float& fTime, Kelto_AVector3& xNormal, bool bIgnoreInitialOverlap);
bool Kelto_Physics_CCD_BoxTrianglePenetration(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle,
                                              float& fDepth, Kelto_AVector3& xNormal);
bool Kelto_Physics_CCD_BoxTriangleOverlap(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle);
// 2 = no hit, -1 = overlapping at the start, else the time of impact in [0, 1).
// uCachedAxis is the caller's per triangle and body (starting at 0): the axis that separated them last.
float Kelto_Physics_CCD_SweptBoxTriangle(const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle,
                                         const Kelto_AVector3& xMotion, u32& uCachedAxis, bool bCullBackFaces,
                                         Kelto_AVector3& xNormal, bool& bEdgeContact);
bool Kelto_Physics_CCD_SphereBoxPenetration(const Kelto_OBB& xBox, const Kelto_AVector3& xCentre, float fRadius,
                                            float& fDepth, Kelto_AVector3& xNormal);
bool Kelto_Physics_CCD_SphereTrianglePenetration(const Kelto_Physics_Triangle& xTriangle,
                                                 const Kelto_AVector3& xCentre, float fRadius, float& fDepth,
                                                 Kelto_AVector3& xNormal, Kelto_AVector3& xClosestPoint);

// Contact points: output arrays hold at least MAX_CONTACT_POINTS entries.
static const u32 KELTO_PHYSICS_MAX_CONTACT_POINTS = 10;
// Points on A and on B, in matching order, from A's and B's support features
// (1 vertex, 2 edge, 3 or 4 face); 0 when there is no usable contact.
u32 Kelto_Physics_CCD_GetFeatureContactPoints(Kelto_AVector3* axOnA, Kelto_AVector3* axOnB,
                                              const Kelto_AVector3* axFeatureA, u32 uNumberA,
                                              const Kelto_AVector3* axFeatureB, u32 uNumberB);
// A's feature along n and B's along -n.
u32 Kelto_Physics_CCD_GetBoxContactPoints(Kelto_AVector3* axOnA, Kelto_AVector3* axOnB, const Kelto_OBB& xA,
                                          const Kelto_OBB& xB, const Kelto_AVector3& n);
u32 Kelto_Physics_CCD_GetBoxTriangleContactPoints(Kelto_AVector3* axOnBox, Kelto_AVector3* axOnTriangle,
                                                  const Kelto_OBB& xBox, const Kelto_Physics_Triangle& xTriangle,
                                                  const Kelto_AVector3& n);
// The same from the bodies' own support features (sphere, capsule or box proxy): A's along n, B's or the
// triangle's along -n.
u32 Kelto_Physics_CCD_GetBodyContactPoints(Kelto_AVector3* axOnA, Kelto_AVector3* axOnB,
                                           const Kelto_Physics_RigidBodyInstance& xA,
                                           const Kelto_Physics_RigidBodyInstance& xB, const Kelto_AVector3& n);
u32 Kelto_Physics_CCD_GetBodyTriangleContactPoints(Kelto_AVector3* axOnBody, Kelto_AVector3* axOnTriangle,
                                                   const Kelto_Physics_RigidBodyInstance& xBody,
                                                   const Kelto_Physics_Triangle& xTriangle, const Kelto_AVector3& n);
// Only the body's points; a face against a face is checked to lie on the body's face plane.
u32 Kelto_Physics_CCD_GetBodyTriangleContactPointsOnBody(Kelto_AVector3* axOnBody,
                                                         const Kelto_Physics_RigidBodyInstance& xBody,
                                                         const Kelto_Physics_Triangle& xTriangle,
                                                         const Kelto_AVector3& n);
u32 Kelto_Physics_CCD_GetShapeTriangleContactPoint(Kelto_AVector3* axPoint, const Kelto_Physics_CCDShape& xShape,
                                                   const Kelto_Physics_Triangle& xTriangle, const Kelto_AVector3& n);

// Sutherland-Hodgman clip of a convex polygon (at most 16 points) by the side
// planes of a convex clipper; 0 when nothing is left or more than 8 points would be.
u32 Kelto_Physics_CCD_ClipPolygonByPolygon(const Kelto_AVector3* axClipper, u32 uNumberClipper,
                                           const Kelto_AVector3* axClippee, u32 uNumberClippee,
                                           Kelto_AVector3* axOut);

#endif
