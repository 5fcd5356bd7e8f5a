#ifndef KELTO_VOLUME_H
#define KELTO_VOLUME_H

// One convex region a level places in the world: a cuboid, a sphere or a
// cylinder. Every test is in world space. An orientation whose w is exactly 1
// counts as the identity and skips every rotation. Volumes live in volume
// groups, which read and write them behind their classification codes.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"

class Kelto_Chunk_Stream;
class Kelto_DebugLineRender;
class Kelto_OBB;

// Written in front of every volume in a group chunk.
enum Kelto_VolumeClassification : s32
{
    KELTO_VOLUME_CLASSIFICATION_EMPTY = 0,
    KELTO_VOLUME_CLASSIFICATION_CUBOID = 1,
    KELTO_VOLUME_CLASSIFICATION_SPHERE = 2,
    KELTO_VOLUME_CLASSIFICATION_CYLINDER = 3,
    KELTO_VOLUME_CLASSIFICATION_NUMBEROFCLASSES = 4,
};

class Kelto_Volume
{
public:
    virtual ~Kelto_Volume() {}

    virtual s32 GetClassification() const = 0;
    virtual bool ContainsPoint(const Kelto_Vector_3& xPoint) const = 0;
    // Touching counts as overlap.
    virtual bool IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const = 0;
    virtual bool IntersectsOBB(const Kelto_OBB& xBox) const = 0;
    // fRadius in: the test radius; out on a hit: the distance from the centre
    // to the volume clamped to [0, radius in] (0 when the centre is inside), so
    // callers can hand it on to keep the smallest distance.
    virtual bool IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const = 0;
    virtual Kelto_Quat* GetOrient() = 0;
    // Moves the reference point (box centre, centre, top point) there.
    virtual void SetPosition(const Kelto_Vector_3& xPosition) = 0;
    virtual void Translate(const Kelto_Vector_3& xOffset) = 0;
    virtual void RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation) = 0;
    // Turns about the world origin, then moves.
    virtual void Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset) = 0;
    virtual Kelto_Volume* Clone() const = 0;
    virtual void Shrink(float fAmount) = 0;
    // Positive inside and outside.
    virtual float GetDistanceToSurface(const Kelto_Vector_3& xPoint) const = 0;
    // The direction is not normalised here: the distance is t of origin + t·direction.
    // A ray starting inside reports 0, started-inside and the reversed direction
    // as normal. Every output may be null.
    virtual bool IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float* pfDistance,
                               Kelto_Vector_3* pxHit, bool* pbStartedInside, Kelto_Vector_3* pxNormal) const = 0;
    // Returns the number of lines added.
    virtual int RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const = 0;
    virtual void RenderDebugPrimitive(u32 uARGB) const = 0;
    virtual void GetBoundingBox(Kelto_Bounding_Box& xOut) const = 0;
    // False when the version is unknown or the stream ends inside the shape;
    // the volume then keeps its previous fields.
    virtual bool Read(Kelto_Chunk_Stream& xStream) = 0;
    virtual void Write(Kelto_Chunk_Stream& xStream) const = 0;
};

class Kelto_Volume_Cuboid : public Kelto_Volume
{
public:
    static const u32 s_uCHUNKVERSION = 0;

    Kelto_Volume_Cuboid();
    Kelto_Volume_Cuboid(const Kelto_Bounding_Box& xBox, const Kelto_Quat& xOrient);

    s32 GetClassification() const override { return KELTO_VOLUME_CLASSIFICATION_CUBOID; }
    bool ContainsPoint(const Kelto_Vector_3& xPoint) const override;
    bool IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const override;
    bool IntersectsOBB(const Kelto_OBB& xBox) const override;
    bool IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const override;
    Kelto_Quat* GetOrient() override { return &m_xOrient; }
    void SetPosition(const Kelto_Vector_3& xPosition) override;
    void Translate(const Kelto_Vector_3& xOffset) override;
    void RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation) override;
    void Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset) override;
    Kelto_Volume* Clone() const override;
    // Each axis collapses onto its old maximum when shrunk by more than half its size.
    void Shrink(float fAmount) override;
    float GetDistanceToSurface(const Kelto_Vector_3& xPoint) const override;
    bool IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float* pfDistance,
                       Kelto_Vector_3* pxHit, bool* pbStartedInside, Kelto_Vector_3* pxNormal) const override;
    int RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const override;
    void RenderDebugPrimitive(u32 uARGB) const override;
    void GetBoundingBox(Kelto_Bounding_Box& xOut) const override;
    bool Read(Kelto_Chunk_Stream& xStream) override;
    void Write(Kelto_Chunk_Stream& xStream) const override;

    // The box before turning, in world coordinates; turned about its own centre.
    Kelto_Bounding_Box* GetBox() { return &m_xBox; }
    const Kelto_Bounding_Box* GetBox() const { return &m_xBox; }
    void SetBox(const Kelto_Bounding_Box& xBox) { m_xBox = xBox; }

private:
    Kelto_Vector_3 ToLocal(const Kelto_Vector_3& xPoint) const;

    Kelto_Quat m_xOrient;
    Kelto_Bounding_Box m_xBox;
};

class Kelto_Volume_Sphere : public Kelto_Volume
{
public:
    static const u32 s_uCHUNKVERSION = 0;

    Kelto_Volume_Sphere();

    s32 GetClassification() const override { return KELTO_VOLUME_CLASSIFICATION_SPHERE; }
    // A point on the surface is outside.
    bool ContainsPoint(const Kelto_Vector_3& xPoint) const override;
    bool IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const override;
    bool IntersectsOBB(const Kelto_OBB& xBox) const override;
    // A sphere that only touches does not hit.
    bool IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const override;
    Kelto_Quat* GetOrient() override { return &m_xOrient; }
    void SetPosition(const Kelto_Vector_3& xPosition) override { m_xCentre = xPosition; }
    void Translate(const Kelto_Vector_3& xOffset) override { m_xCentre += xOffset; }
    void RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation) override;
    void Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset) override;
    Kelto_Volume* Clone() const override;
    void Shrink(float fAmount) override;
    float GetDistanceToSurface(const Kelto_Vector_3& xPoint) const override;
    bool IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float* pfDistance,
                       Kelto_Vector_3* pxHit, bool* pbStartedInside, Kelto_Vector_3* pxNormal) const override;
    int RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const override;
    void RenderDebugPrimitive(u32 uARGB) const override;
    void GetBoundingBox(Kelto_Bounding_Box& xOut) const override;
    bool Read(Kelto_Chunk_Stream& xStream) override;
    void Write(Kelto_Chunk_Stream& xStream) const override;

    const Kelto_Vector_3& GetCentre() const { return m_xCentre; }
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float fRadius) { m_fRadius = fRadius; }

private:
    Kelto_Quat m_xOrient;
    Kelto_Vector_3 m_xCentre;
    float m_fRadius;
};

// Hangs from its top point along local -Y; both end discs are inside, the
// curved side is not.
class Kelto_Volume_Cylinder : public Kelto_Volume
{
public:
    static const u32 s_uCHUNKVERSION = 0;

    Kelto_Volume_Cylinder();
    Kelto_Volume_Cylinder(const Kelto_Vector_3& xTop, const Kelto_Quat& xOrient, float fRadius, float fHeight);

    s32 GetClassification() const override { return KELTO_VOLUME_CLASSIFICATION_CYLINDER; }
    bool ContainsPoint(const Kelto_Vector_3& xPoint) const override;
    bool IntersectsBoundingBox(const Kelto_Bounding_Box& xBox) const override;
    bool IntersectsOBB(const Kelto_OBB& xBox) const override;
    // Tested as the capsule round the axis: a sphere that only touches does not hit.
    bool IntersectsSphere(const Kelto_Vector_3& xCentre, float& fRadius) const override;
    Kelto_Quat* GetOrient() override { return &m_xOrient; }
    void SetPosition(const Kelto_Vector_3& xPosition) override { m_xTop = xPosition; }
    void Translate(const Kelto_Vector_3& xOffset) override { m_xTop += xOffset; }
    void RotateAboutPoint(const Kelto_Vector_3& xPivot, const Kelto_Matrix_3x3& xRotation) override;
    void Transform(const Kelto_Quat& xRotation, const Kelto_Vector_3& xOffset) override;
    Kelto_Volume* Clone() const override;
    // The radius loses twice the amount, the height the amount, and the top
    // comes down by half of it.
    void Shrink(float fAmount) override;
    float GetDistanceToSurface(const Kelto_Vector_3& xPoint) const override;
    bool IntersectsRay(const Kelto_Vector_3& xOrigin, const Kelto_Vector_3& xDirection, float* pfDistance,
                       Kelto_Vector_3* pxHit, bool* pbStartedInside, Kelto_Vector_3* pxNormal) const override;
    int RenderDebugLines(u32 uARGB, Kelto_DebugLineRender& xLines) const override;
    void RenderDebugPrimitive(u32 uARGB) const override;
    void GetBoundingBox(Kelto_Bounding_Box& xOut) const override;
    bool Read(Kelto_Chunk_Stream& xStream) override;
    void Write(Kelto_Chunk_Stream& xStream) const override;

    const Kelto_Vector_3& GetTop() const { return m_xTop; }
    float GetRadius() const { return m_fRadius; }
    float GetHeight() const { return m_fHeight; }
    // The unit axis from the top towards the bottom in world space.
    Kelto_Vector_3 GetAxis() const;

private:
    Kelto_Quat m_xOrient;
    Kelto_Vector_3 m_xTop;
    float m_fRadius;
    float m_fHeight;
};

#endif
