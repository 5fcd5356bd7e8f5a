#ifndef KELTO_COLLISIONOBJECT_H
#define KELTO_COLLISIONOBJECT_H

// Shapes that the physics layer's ray queries can hit and that hand out their
// surface as triangles. The object does not know its place in the world:
// every query passes the position and orientation. The base is a box in the
// object's own frame with its bounding-sphere radius; the collision mesh
// derives from it and reuses the box and sphere ray tests as coarse tests.

#include "kelto/independent/core/maths/kelto_los_records.h"

class Kelto_CollisionMesh;

class Kelto_CollisionObject
{
public:
    // Three corners and a unit normal, 12 floats per triangle.
    static const u32 TRIANGLE_BYTES = 48;

    Kelto_CollisionObject();
    virtual ~Kelto_CollisionObject();

    // Writes up to iMaxTriangles of the box's 12 triangles at the cursor (in
    // world space when a place is given) and advances it; answers the number written.
    virtual int GetTriangles(int iMaxTriangles, u8** ppCursor, const Kelto_Vector_3* pPosition,
                             const Kelto_Matrix_3x3* pOrientation) const;
    // Oriented-box ray test; records only hits strictly nearer than the result's distance.
    virtual bool RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                         const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& xResult) const;
    virtual Kelto_CollisionMesh* GetCollisionMesh() { return nullptr; }

    // Coarse test against the bounding sphere around the unrotated box centre.
    bool SphereRayTest(const Kelto_Vector_3& xPosition, const Kelto_LOS_InputData& xInput,
                       Kelto_LOS_Result& xResult) const;

    const Kelto_Bounding_Box& GetBoundingBox() const { return m_xBox; }
    float GetBoundingRadius() const { return m_fBoundingRadius; }
    u16 GetCollisionFlags() const { return m_uCollisionFlags; }
    void SetCollisionFlags(u16 uFlags) { m_uCollisionFlags = uFlags; }
    s16 GetMaterialIndex() const { return m_iMaterialIndex; }
    const void* GetOwnerValue() const { return m_pOwnerValue; }
    void SetOwnerValue(const void* pOwnerValue) { m_pOwnerValue = pOwnerValue; }

protected:
    // A flat axis (minimum equal to maximum) is widened by 0.001.
    void SetBoxAndRadius(const Kelto_Bounding_Box& xBox);
    void RecalculateRadius();
    // Steps 1 and 2 shared by both ray tests: false when the ray passes the
    // object or misses (or is not nearer than) the sphere.
    bool PassesSphere(const Kelto_Vector_3& xCentre, const Kelto_LOS_InputData& xInput,
                      const Kelto_LOS_Result& xResult, float& fDistance) const;

    Kelto_Bounding_Box m_xBox;
    float m_fBoundingRadius;
    u16 m_uCollisionFlags;
    s16 m_iMaterialIndex;
    const void* m_pOwnerValue;
};

class Kelto_CollisionObject_Box : public Kelto_CollisionObject
{
public:
    Kelto_CollisionObject_Box(float fMinX, float fMaxX, float fMinY, float fMaxY, float fMinZ, float fMaxZ);
    explicit Kelto_CollisionObject_Box(const Kelto_Bounding_Box& xBox);

    void SetBox(const Kelto_Bounding_Box& xBox) { SetBoxAndRadius(xBox); }
};

// An upright rectangle: x from 0 to the width, y from 0 to the height, 5 cm thick.
class Kelto_CollisionObject_Panel : public Kelto_CollisionObject
{
public:
    Kelto_CollisionObject_Panel(float fWidth, float fHeight);

    void SetSize(float fWidth, float fHeight);
    // A negative height is reported and still set.
    void SetHeight(float fHeight);
};

#endif
