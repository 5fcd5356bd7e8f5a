#ifndef KELTO_CAMERA_H
#define KELTO_CAMERA_H

// The engine's view: a fixed array of camera records and the current camera through
// which the rest of the system sees the scene. Drivers (game cameras, cutscenes, the
// fly camera, shakes) write the current camera; visibility, screen projection, debug
// text and level-of-detail distances read it. The record keeps its derived values
// (half angles and their trigonometry, the zoom factor, the frustum planes) current
// as its inputs change, so that readers need no trigonometry, and every setter that
// really changes something raises one module-wide changed flag for the render side.

#include "kelto/independent/camera/kelto_hdr_settings.h"
#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_AMatrix4x4;
class Kelto_Bounding_Box;

static const u32 KELTO_MAX_NO_OF_CAMERAS = 4;

// Maps normalised screen coordinates into the render target.
struct Kelto_Camera_Viewport
{
    f32 fScaleX = 1.0f;
    f32 fScaleY = 1.0f;
    f32 fOffsetX = 0.0f;
    f32 fOffsetY = 0.0f;

    bool operator==(const Kelto_Camera_Viewport& o) const
    {
        return fScaleX == o.fScaleX && fScaleY == o.fScaleY && fOffsetX == o.fOffsetX && fOffsetY == o.fOffsetY;
    }
    bool operator!=(const Kelto_Camera_Viewport& o) const { return !(*this == o); }
};

// Five planes through the camera position, normals pointing out of the view volume:
// 0 the camera plane, 1 left, 2 right, 3 top, 4 bottom. There is no far plane.
class Kelto_ViewFrustum
{
public:
    Kelto_ViewFrustum();
    virtual ~Kelto_ViewFrustum() {}

    const Kelto_FrustumPlanes& GetPlanes() const { return m_xPlanes; }
    const Kelto_Vector_3& GetNormal(u32 uPlane) const { return m_xPlanes.m_axNormal[uPlane]; }
    f32 GetDistance(u32 uPlane) const { return m_xPlanes.m_afDistance[uPlane]; }
    // Inside every plane: normal · p ≤ distance.
    bool IsPointInside(const Kelto_Vector_3& xPoint) const;
    // Outside when for some plane c · normal − e · |normal| > distance.
    bool IsBoxOutside(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xHalfExtents) const;

    void Compute(const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xPosition, f32 fHalfHorizontal,
                 f32 fHalfVertical);
    void ComputeDistances(const Kelto_Vector_3& xPosition);

private:
    Kelto_FrustumPlanes m_xPlanes;
};

class Kelto_Camera
{
public:
    static const u32 NO_CAMERA_INDEX = 0xFFFF;

    Kelto_Camera();
    ~Kelto_Camera() {}

    // Selection and module state.
    static void SetCurrentCamera(u32 uCamIdx);
    static Kelto_Camera* GetCurrentCamera();
    static u32 GetCurrentCameraIndex();
    // An index of KELTO_MAX_NO_OF_CAMERAS or more is reported and answers record 0.
    static Kelto_Camera* GetCamera(u32 uIndex);
    static s32 GetNumberOfCameras();
    // The active flag of camera record n (false for an index past the records).
    static bool IsCameraActive(u32 uIndex);
    static void SetNumberOfCameras(s32 iNumber);
    static u8 GetCameraMask();
    static bool HasChanged();
    static void ClearChanged();
    // When the camera changed or more than one camera is drawn: the platform's camera update (none on a
    // server that draws nothing), then the change mark cleared.
    static void ApplyChanges();
    static void SetAspectRatio(f32 fAspectRatio);
    static f32 GetAspectRatio();
    static void SetReferenceFOV(f32 fFullAngle);

    // Setters of the current camera.
    static void SetPosition(const Kelto_Vector_3& xPosition, bool bExact);
    static void SetOrientation(const Kelto_Matrix_3x3& xOrientation, bool bExact);
    static void SetOrientationFromQuat(const Kelto_Quat& xQuat);
    static void SetEulerAngles(const Kelto_Euler_3& xAngles);
    static void SetFarZ(f32 fFarZ);
    static void SetNearZ(f32 fNearZ);
    static void SetHorizontalFOV(f32 fHorizontalFOV, f32 fNormalisedXOverYAspectRatio);
    static void SetVerticalFOV(f32 fVerticalFOV, f32 fNormalisedXOverYAspectRatio);
    static void SetViewport(const Kelto_Camera_Viewport& xViewport);
    static void SetViewport(f32 fScaleX, f32 fScaleY, f32 fOffsetX, f32 fOffsetY);
    static void SetEntityToIgnore(u32 uGuid);
    static void SetActive(bool bActive);
    static void SetHDRSettings(const Kelto_HDR_Settings& xSettings);
    static void ResetCurrentCamera();

    // Getters of the current camera.
    static const Kelto_Vector_3& GetPosition();
    static const Kelto_Matrix_3x3& GetOrientation();
    static const Kelto_Euler_3& GetEulerAngles();
    static const Kelto_Quat& GetOrientationQuat();
    static f32 GetFarZ();
    static f32 GetNearZ();
    static f32 GetHorizontalFOV();
    static f32 GetCurrentVerticalFOV();
    static f32 GetTanHalfHorizontalFOV();
    static f32 GetTanHalfVerticalFOV();
    static f32 GetCotHalfHorizontalFOV();
    static f32 GetCotHalfVerticalFOV();
    static f32 GetZoomFactor();
    static const Kelto_Camera_Viewport& GetViewport();
    static const Kelto_ViewFrustum& GetViewFrustum();
    static u32 GetEntityToIgnore();
    static bool IsActive();
    static void GetHDRSettings(Kelto_HDR_Settings& rxOut);
    static void GetForwardVector(Kelto_Vector_3& rxOut, bool bFlatten);

    static void GetCameraMatrix(Kelto_AMatrix4x4& rxOut);
    static void GetViewMatrix(Kelto_AMatrix4x4& rxOut);
    static void GetProjectionMatrix(Kelto_AMatrix4x4& rxOut);
    static void GetInverseProjectionMatrix(Kelto_AMatrix4x4& rxOut);

    // Projects the point in place to normalised screen coordinates (or pixels); z keeps
    // the camera-space depth. True when 0 ≤ x ≤ 1 and 0 ≤ y ≤ 1.
    static bool ProjectToScreen(Kelto_Vector_3& rxPoint, bool bToPixels);
    // The smallest squared distance, scaled by each camera's zoom factor squared, from the
    // point to the cameras whose bits are set in the mask; 1e30 for none.
    static f32 GetNearestCameraDistanceSquared(const Kelto_Vector_3& xPoint, u32 uCameraMask);
    // Whether the box of that centre and half extents lies wholly outside the current
    // camera's frustum.
    static bool IsBoxOutsideCurrentFrustum(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xHalfExtents);

    // Against another record: the HDR settings never compare equal, so every pair differs.
    bool IsDifferent(const Kelto_Camera& xOther) const;

    static void RegisterConsoleItems();
    // The render-sequence entry "Debug Camera Render".
    static void DebugRender();
    // Engine initialisation and shutdown rows.
    static void Initialise();
    static void Shutdown();
    // Back to the state at program start (tests).
    static void ResetModule();

    // Record-level reads, for passes that walk every camera.
    const Kelto_Vector_3& Position() const { return m_xPosition; }
    const Kelto_Matrix_3x3& Orientation() const { return m_xOrientation; }
    f32 ZoomFactor() const { return m_fZoomFactor; }
    bool Active() const { return m_bIsActive; }

    // The platform's camera defaults.
    f32 m_fFarZ;
    f32 m_fNearZ;

private:
    static void SetFieldOfView(bool bHorizontal, f32 fFullAngle, f32 fNormalisedXOverYAspectRatio);
    void ComputeFieldOfView();
    void ComputeFrustum();

    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    Kelto_Euler_3 m_xEuler;
    Kelto_Quat m_xQuat;
    Kelto_Camera_Viewport m_xViewport;
    Kelto_ViewFrustum m_xFrustum;
    f32 m_fAspectRatio;
    f32 m_fInverseAspectRatio;
    f32 m_fHalfHorizontalFOV;
    f32 m_fSecHalfHorizontalFOV;
    f32 m_fTanHalfHorizontalFOV;
    f32 m_fCotHalfHorizontalFOV;
    f32 m_fHalfVerticalFOV;
    f32 m_fSecHalfVerticalFOV;
    f32 m_fTanHalfVerticalFOV;
    f32 m_fCotHalfVerticalFOV;
    f32 m_fZoomFactor;
    u32 m_uEntityToIgnore;
    bool m_bIsActive;
    Kelto_HDR_Settings m_xHDRSettings;
};

#endif
