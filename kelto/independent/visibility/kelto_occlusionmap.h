#ifndef KELTO_OCCLUSIONMAP_H
#define KELTO_OCCLUSIONMAP_H

// A small software depth buffer of the occluders seen from the camera, with three
// coarser copies, and the box test against it. Depths are 1/z along the camera's
// forward axis: larger is nearer, 0 means nothing was drawn. Plain arithmetic, no
// graphics device, so it runs on the dedicated server too.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_TexturedQuad;

// What the occlusion code needs of the current camera.
struct Kelto_OcclusionCameraSnapshot
{
    // Row-major camera orientation; camera-space component i is the offset dotted with
    // column i.
    f32 m_afOrientation[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    // 1 / tan of half the horizontal and vertical fields of view.
    f32 m_fHorizontalScale = 1.0f;
    f32 m_fVerticalScale = 1.0f;
};

// The engine camera, installed by it; without one nothing is drawn.
class Kelto_OcclusionCamera
{
public:
    virtual ~Kelto_OcclusionCamera() {}
    // False without a current camera.
    virtual bool GetSnapshot(Kelto_OcclusionCameraSnapshot& rxSnapshot) = 0;

    // Null removes it; the caller keeps ownership.
    static void Install(Kelto_OcclusionCamera* pxCamera);
    static Kelto_OcclusionCamera* Get();
};

struct Kelto_OcclusionVertex
{
    s32 m_iX;
    s32 m_iY;
    f32 m_fX;
    f32 m_fY;
    f32 m_fInvZ;
};

class Kelto_OcclusionMap
{
public:
    static constexpr s32 LEVEL_COUNT = 4;
    static constexpr f32 NEAR_PLANE = 0.3f;

    // The width must be a multiple of 256.
    Kelto_OcclusionMap(s32 iWidth, s32 iHeight);
    ~Kelto_OcclusionMap();
    Kelto_OcclusionMap(const Kelto_OcclusionMap&) = delete;
    Kelto_OcclusionMap& operator=(const Kelto_OcclusionMap&) = delete;

    // Clears level 0, snapshots the camera (false without one; the map then stays empty
    // and is not to be drawn) and sets the empty flag.
    bool Begin();
    // As Begin, with a given camera.
    void Begin(const Kelto_OcclusionCameraSnapshot& xCamera);
    void RasteriseTriangle(const Kelto_OcclusionVertex& xV0, const Kelto_OcclusionVertex& xV1,
                           const Kelto_OcclusionVertex& xV2);
    void BuildLevels();
    // False only when the box is certainly hidden.
    bool IsBoxVisible(const Kelto_Bounding_Box& xBox, bool bFineTest) const;
    bool IsQuadVisible(const Kelto_OcclusionVertex& xQ0, const Kelto_OcclusionVertex& xQ1,
                       const Kelto_OcclusionVertex& xQ2, const Kelto_OcclusionVertex& xQ3, s32 iLevel) const;
    void DebugRender(u32 uOpacity);
    // trunc toward zero, kept within ±2^28 (NaN to the lower end) so that level data far
    // off screen cannot overflow the pixel arithmetic.
    static s32 ToPixel(f32 f);
    // min(opacity × 26, 255).
    static u32 GetDebugAlpha(u32 uOpacity);

    // The snapshot's camera-space position of a world point.
    Kelto_Vector_3 ToCameraSpace(const Kelto_Vector_3& xWorld) const;

    s32 GetWidth() const { return m_iWidth; }
    s32 GetHeight() const { return m_iHeight; }
    f32 GetHalfWidth() const { return m_fHalfWidth; }
    f32 GetHalfHeight() const { return m_fHalfHeight; }
    s32 GetLevelWidth(s32 iLevel) const { return m_iWidth >> iLevel; }
    s32 GetLevelHeight(s32 iLevel) const { return m_iHeight >> iLevel; }
    f32* GetLevel(s32 iLevel) { return m_apfLevels[iLevel]; }
    const f32* GetLevel(s32 iLevel) const { return m_apfLevels[iLevel]; }
    f32 GetValue(s32 iLevel, s32 iColumn, s32 iRow) const
    {
        return m_apfLevels[iLevel][iRow * GetLevelWidth(iLevel) + iColumn];
    }
    bool IsEmpty() const { return m_bEmpty; }
    const Kelto_OcclusionCameraSnapshot& GetCamera() const { return m_xCamera; }
    const Kelto_TexturedQuad* GetDebugQuad() const { return m_pxDebugQuad; }

private:
    s32 m_iWidth;
    s32 m_iHeight;
    f32 m_fHalfWidth;
    f32 m_fHalfHeight;
    s32 m_iLevelCount;
    f32* m_apfLevels[LEVEL_COUNT];
    Kelto_OcclusionCameraSnapshot m_xCamera;
    f32 m_fPositionDotForward;
    bool m_bEmpty;
    Kelto_TexturedQuad* m_pxDebugQuad;
};

#endif
