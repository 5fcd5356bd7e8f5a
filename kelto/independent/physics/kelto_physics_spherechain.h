#ifndef KELTO_PHYSICS_SPHERECHAIN_H
#define KELTO_PHYSICS_SPHERECHAIN_H

// One to four equal spheres along a shape's long axis, swept against the
// environment faces of a cache. Sweeps take a unit direction and answer a
// distance along it.

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/physics/kelto_physics_environmentfeatures.h"

class Kelto_Physics_RigidBodyInstance;

// One environment hit of a body's sweep.
struct Kelto_Physics_CCDCollision
{
    // The contact point, or the face normal when the chain overlapped the face at the start.
    Kelto_AVector3 m_xPoint;
    u16 m_uFaceFlags;
    u32 m_uFaceID;
    bool m_bEdge;
};

class Kelto_Physics_SphereChain
{
public:
    static const u32 MAX_SPHERES = 4;

    Kelto_Physics_SphereChain() : m_uNumber(0), m_fRadius(0.0f) {}

    // A sphere proxy gives one sphere of the largest half extent at the body's
    // centre, a chain proxy the capsule chain along the body's long axis, any
    // other proxy one sphere of half the smallest half extent at the centre.
    void BuildFromBody(const Kelto_Physics_RigidBodyInstance& xBody);
    void BuildFromBox(const Kelto_OBB& xBox, bool bCapsule);
    // The capsule chain around a centre: the axis vector's length is the long half extent.
    void BuildCapsule(const Kelto_AVector3& xCentre, const Kelto_AVector3& xAxis, float fRadius);
    void Translate(const Kelto_AVector3& xOffset);

    u32 GetNumber() const { return m_uNumber; }
    float GetRadius() const { return m_fRadius; }
    const Kelto_AVector3& GetCentre(u32 uIndex) const { return m_axCentres[uIndex]; }

    float SweepAgainstEnvironment(const Kelto_AVector3& xMotion, float fMaximum,
                                  const Kelto_Physics_EnvironmentFeatures& xCache, Kelto_AVector3& xHitPoint,
                                  u32& uFaceID, bool& bEdge) const;
    float SweepAgainstEnvironmentForBody(const Kelto_AVector3& xMotion, float fMaximum,
                                         const Kelto_Physics_EnvironmentFeatures& xCache,
                                         Kelto_Physics_CCDCollision& xCollision, u32& uNumberOfCollisions) const;

    // Proxy sizes of a box: the sphere radius, the smallest half extent, and
    // the capsule axis (the largest half extent's axis in world space, scaled
    // by it; ties z over x and y, y over x) with its radius.
    static float GetLargestHalfExtent(const Kelto_OBB& xBox);
    static float GetSmallestHalfExtent(const Kelto_OBB& xBox);
    static void GetCapsuleAxisAndRadius(const Kelto_OBB& xBox, Kelto_AVector3& xAxis, float& fRadius);

private:
    float Sweep(const Kelto_AVector3& xMotion, float fMaximum, const Kelto_Physics_EnvironmentFeatures& xCache,
                Kelto_Physics_CCDCollision& xCollision, bool& bHit) const;

    u32 m_uNumber;
    float m_fRadius;
    Kelto_AVector3 m_axCentres[MAX_SPHERES];
};

#endif
