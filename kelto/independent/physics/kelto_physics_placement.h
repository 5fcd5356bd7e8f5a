#ifndef KELTO_PHYSICS_PLACEMENT_H
#define KELTO_PHYSICS_PLACEMENT_H

// Whether an object fits at a place, and the ray, segment and swept-sphere
// primitives that the sphere-chain sweeps and the environment queries share.
// All tests are read-only. Degenerate input (zero-length segments, parallel
// lines, planes within a small epsilon) answers "no hit" instead of dividing
// by zero. The placement tests gather the static environment around the
// object into the environment cache they are given.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/physics/kelto_physics_environmentfeatures.h"

class Kelto_CollisionObject;
class Kelto_OBB;

class Kelto_Physics_Placement
{
public:
    static bool CanPlaceAt(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                           const Kelto_CollisionObject& xObject, u16 uFlagsToIgnore, u32 uCategoryMask,
                           u16 uPolygonFlagFilter, bool bTestStaticObjects, bool bTestDynamicObjects,
                           Kelto_Physics_EnvironmentFeatures& xCache);
    // The object's box is not rotated.
    static bool CanPlaceBoxAt(const Kelto_Vector_3& xPosition, const Kelto_CollisionObject& xObject,
                              u16 uFlagsToIgnore, u32 uCategoryMask, u16 uPolygonFlagFilter, bool bTestStaticObjects,
                              bool bTestDynamicObjects, Kelto_Physics_EnvironmentFeatures& xCache);
    // Fails only when something penetrates deeper than the tolerance.
    static bool CanPlaceShapeAt(const Kelto_Bounding_Box& xLocalBox, const Kelto_Vector_3& xPosition,
                                u16 uFlagsToIgnore, float fPenetrationTolerance,
                                Kelto_Physics_EnvironmentFeatures& xCache);
    // Draws only while the switch is on; this platform has no primitive rendering.
    static void DebugRenderCanPlaceAtTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                          const Kelto_CollisionObject& xObject, bool bFits, const void* pFailingFace);
    static void SetRenderCanPlaceAtTests(bool bOn) { s_bRenderCanPlaceAtTests = bOn; }

    // Möller-Trumbore without a range limit on t.
    static bool RayIntersectsTriangle(const Kelto_AVector3& xOrigin, const Kelto_AVector3& xDirection,
                                      const Kelto_AVector3& T0, const Kelto_AVector3& T1, const Kelto_AVector3& T2,
                                      bool& bFrontFacing, float& t);
    // True only for closest points strictly inside both segments.
    static bool ClosestPointsOnSegments(const Kelto_AVector3& A0, const Kelto_AVector3& A1, const Kelto_AVector3& B0,
                                        const Kelto_AVector3& B1, float& s, float& t);
    static Kelto_AVector3 ClosestPointOnSegment(const Kelto_AVector3& xPoint, const Kelto_AVector3& S0,
                                                const Kelto_AVector3& S1);
    static void ProjectPointOnSegment(const Kelto_AVector3& S0, const Kelto_AVector3& S1,
                                      const Kelto_AVector3& xPoint, Kelto_AVector3& xOut);
    // A sphere of radius R at C moving along the unit direction D; t is a
    // distance along D. With a cache, a hit on a convex edge or corner of it
    // turns the contact normal towards the sphere.
    static bool SweptSphereIntersectsTriangle(const Kelto_AVector3& C, const Kelto_AVector3& D, float R,
                                              const Kelto_AVector3& T0, const Kelto_AVector3& T1,
                                              const Kelto_AVector3& T2, const Kelto_AVector3& N,
                                              const Kelto_Physics_EnvironmentFeatures* pxCache, float fSweepLength,
                                              bool& bPlaneApproach, float& t, bool& bFeatureHit,
                                              Kelto_AVector3& xContactNormal);
    // Here the displacement spans the whole sweep and t is a fraction of it.
    static bool SweptSphereIntersectsSegment(float R, const Kelto_AVector3& C, const Kelto_AVector3& xDisplacement,
                                             const Kelto_AVector3& S0, const Kelto_AVector3& S1,
                                             Kelto_AVector3& xContactPoint, float& t);
    // Accepts only a hit no later than the incoming t, which it replaces.
    static bool SweptSphereIntersectsPoint(float R, const Kelto_AVector3& C, const Kelto_AVector3& xDisplacement,
                                           const Kelto_AVector3& xPoint, Kelto_AVector3& xContactPoint, float& t);
    static bool SweptSphereIntersectsEdge(float R, const Kelto_AVector3& C, const Kelto_AVector3& xDisplacement,
                                          const Kelto_AVector3& S0, const Kelto_AVector3& S1,
                                          Kelto_AVector3& xContactPoint, float& t);
    static float SegmentDistanceSquared(const Kelto_AVector3& P0, const Kelto_AVector3& P1, const Kelto_AVector3& Q0,
                                        const Kelto_AVector3& Q1);
    // Moves a point by its velocity over the game frame, bouncing off front
    // faces; true when something was hit.
    static bool MovePointWithBounce(Kelto_Vector_3& xPosition, Kelto_Vector_3& xVelocity, float fRestitution,
                                    u16 uFlagsToIgnore, Kelto_Physics_EnvironmentFeatures& xCache);

private:
    static bool IntersectsBodies(const Kelto_OBB& xBox, u32 uCategoryMask, bool bTestStaticObjects,
                                 bool bTestDynamicObjects);
    static bool CanPlaceAgainstEnvironment(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                           const Kelto_CollisionObject& xObject, const Kelto_Bounding_Box& xWorldBox,
                                           u16 uFlagsToIgnore, u16 uPolygonFlagFilter,
                                           Kelto_Physics_EnvironmentFeatures& xCache);

protected:
    // "Physics.RenderCanPlaceAtTests", registered by the physics system.
    static bool s_bRenderCanPlaceAtTests;
};

#endif
