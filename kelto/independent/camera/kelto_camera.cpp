/*
 * Keeps a fixed array of camera records with one of them selected, and most of the static
 * interface reads or writes that selection. A setter returns early when nothing differs; otherwise
 * it stores the value, refreshes what depends on it (the other orientation forms, the field of
 * view terms, the frustum) and raises a shared change flag. Projection, culling and distance
 * queries then use those cached terms without recomputing them. Initialise gives the selected
 * record a usable field of view and installs two adapters through which entity rendering and
 * triggers reach the camera, and Shutdown removes them.
 */
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <cmath>

#include "kelto/independent/camera/kelto_flycam.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_renderview.h"
#include "kelto/independent/entity/triggers/kelto_trigger_cameraview.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/visibility/kelto_visibility_system.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/rendering/kelto_platform_scenehooks.h"

namespace
{
// Squared distance, so the threshold is 0.001 units: a move of 0.0005 gives 2.5e-7 and counts as
// no move.
const f32 fPOSITION_TOLERANCE_SQUARED = 1e-6f;
const f32 fORIENTATION_TOLERANCE = 1e-6f;
const f32 fQUAT_TOLERANCE = 1e-6f;
// A full angle of 67.5 degrees, in radians.
const f32 fDEFAULT_VERTICAL_FOV = 0.375f * 3.14159265f;
const f32 fINITIAL_SCREEN_ASPECT_RATIO = 4.0f / 3.0f;
// cot(37.5°): a reference horizontal field of view of 75°.
const f32 fINITIAL_REFERENCE_COTANGENT = 1.3032254f;

struct CameraModule
{
    Kelto_Camera axCameras[KELTO_MAX_NO_OF_CAMERAS];
    // Points at record 0 from the start, so getters and setters work before any selection, while
    // the index and the mask still say that no camera was chosen.
    Kelto_Camera* pxCurrent = &axCameras[0];
    u32 uCurrentIndex = Kelto_Camera::NO_CAMERA_INDEX;
    s32 iNumberOfCameras = 1;
    u8 ucCameraMask = 0;
    bool bChanged = true;
    f32 fScreenAspectRatio = fINITIAL_SCREEN_ASPECT_RATIO;
    f32 fReferenceCotangent = fINITIAL_REFERENCE_COTANGENT;
    bool bShowPosAndOri = false;
};

CameraModule& Module()
{
    // Built on the first call, so it does not depend on the order in which globals are
    // constructed. The records are constructed inside that first call, so nothing their
    // constructor runs may call Module(): entering the static again during its own initialisation
    // is undefined.
    static CameraModule s_xModule;
    return s_xModule;
}

Kelto_Camera& Current() { return *Module().pxCurrent; }

// The entity render passes see the scene through the current camera.
class CameraRenderView : public Kelto_Entity_RenderView
{
public:
    bool GetCameraPosition(Kelto_Vector_3& rxPosition) override
    {
        // Read at the moment of the call, so the adapter holds no state and follows each change of
        // selection.
        rxPosition = Kelto_Camera::GetPosition();
        return true;
    }
    bool GetCameraOrientation(Kelto_Matrix_3x3& rxOrientation) override
    {
        rxOrientation = Kelto_Camera::GetOrientation();
        return true;
    }
    bool GetFrustumPlanes(Kelto_FrustumPlanes& rxPlanes) override
    {
        rxPlanes = Kelto_Camera::GetViewFrustum().GetPlanes();
        return true;
    }
    bool IsVisible(const Kelto_Bounding_Box& xBox, bool bFrustumTest, bool bIsLeaf) override
    {
        return Kelto_Visibility_System::IsVisible(xBox, bFrustumTest, bIsLeaf);
    }
};

// Look-at triggers count the local players' cameras; the console server has no local player.
class CameraTriggerView : public Kelto_Trigger_CameraView
{
public:
    u32 GetNumberOfLocalPlayers() override { return 0; }
    bool GetLocalPlayer(u32, u32& ruGuid) override
    {
        // Set even though the call fails, so a caller that reads it gets a defined value.
        ruGuid = KELTO_GUID_UNREGISTERED;
        return false;
    }
    u32 GetNumberOfCameras() override { return static_cast<u32>(Kelto_Camera::GetNumberOfCameras()); }
    s32 GetCurrentCameraIndex() override { return static_cast<s32>(Kelto_Camera::GetCurrentCameraIndex()); }
    void SetCurrentCamera(s32 iIndex) override
    {
        // A negative index leaves the selection alone; cast to unsigned, -1 would become
        // 4294967295.
        if (iIndex >= 0)
            Kelto_Camera::SetCurrentCamera(static_cast<u32>(iIndex));
    }
    Kelto_Vector_3 GetCameraPosition() override { return Kelto_Camera::GetPosition(); }
    Kelto_Vector_3 GetForwardVector() override
    {
        Kelto_Vector_3 xForward;
        Kelto_Camera::GetForwardVector(xForward, false);
        return xForward;
    }
    f32 GetCurrentVerticalFOV() override { return Kelto_Camera::GetCurrentVerticalFOV(); }
    Kelto_Vector_3 ProjectToScreen(const Kelto_Vector_3& xPoint) override
    {
        Kelto_Vector_3 p = xPoint;
        // The projection overwrites its argument, hence the copy. The on-screen result is dropped,
        // but z still carries the depth along the view direction.
        Kelto_Camera::ProjectToScreen(p, false);
        return p;
    }
    Kelto_Vector_3 ProjectToViewport(const Kelto_Vector_3& xPoint) override
    {
        Kelto_Vector_3 p = xPoint;
        Kelto_Camera::ProjectToScreen(p, true);
        return p;
    }
    bool IsInFrustum(const Kelto_Vector_3& xPoint) override { return Kelto_Camera::GetViewFrustum().IsPointInside(xPoint); }
    bool IsVisible(const Kelto_Bounding_Box& xBox) override { return Kelto_Visibility_System::IsVisible(xBox, false, false); }
};

// Both adapters are globals because Install receives their addresses, which must stay valid until
// Shutdown takes them out.
CameraRenderView g_xRenderView;
CameraTriggerView g_xTriggerView;

bool MatricesDiffer(const Kelto_Matrix_3x3& a, const Kelto_Matrix_3x3& b, bool bExact)
{
    if (bExact)
        return a != b;
    return !a.ApproximatelyEquals(b, fORIENTATION_TOLERANCE);
}
} // namespace

// ---------------------------------------------------------------------------
// Frustum

Kelto_ViewFrustum::Kelto_ViewFrustum()
{
    // With zero normals and distances each test compares 0 with 0, so a frustum not yet computed
    // rejects nothing.
    for (u32 u = 0; u < 5; ++u)
    {
        m_xPlanes.m_axNormal[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xPlanes.m_axAbsNormal[u] = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        m_xPlanes.m_afDistance[u] = 0.0f;
    }
}

// Builds five planes with outward unit normals from the right, up and forward columns: 0 faces
// backwards, then left, right, top and bottom. There is no far plane. The angles are half angles
// in radians, and the orientation must be a pure rotation for the normals to have length 1.
void Kelto_ViewFrustum::Compute(const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xPosition,
                                f32 fHalfHorizontal, f32 fHalfVertical)
{
    const Kelto_Vector_3 r = xOrientation.GetColumn0();
    const Kelto_Vector_3 u = xOrientation.GetColumn1();
    const Kelto_Vector_3 f = xOrientation.GetColumn2();
    const f32 ch = std::cos(fHalfHorizontal), sh = std::sin(fHalfHorizontal);
    const f32 cv = std::cos(fHalfVertical), sv = std::sin(fHalfVertical);
    // The side planes are the forward vector turned out by the half angles, crossed with the
    // axis they turned about; written out, that is each edge's outward normal.
    m_xPlanes.m_axNormal[0] = -f;
    m_xPlanes.m_axNormal[1] = -r * ch - f * sh;
    // With a half angle of 45 degrees this is 0.707 right minus 0.707 forward. A point 2 to the
    // right and 1 ahead of the camera gives 0.707, above 0, so it lies outside; 1 right and 2
    // ahead gives -0.707, inside.
    m_xPlanes.m_axNormal[2] = r * ch - f * sh;
    m_xPlanes.m_axNormal[3] = u * cv - f * sv;
    m_xPlanes.m_axNormal[4] = -u * cv - f * sv;
    for (u32 i = 0; i < 5; ++i)
    {
        const Kelto_Vector_3& n = m_xPlanes.m_axNormal[i];
        // The box test needs these to project half extents onto a normal; kept here, they are
        // worked out once per change of view rather than once per box.
        m_xPlanes.m_axAbsNormal[i] = Kelto_Vector_3(std::fabs(n.x), std::fabs(n.y), std::fabs(n.z));
    }
    ComputeDistances(xPosition);
}

void Kelto_ViewFrustum::ComputeDistances(const Kelto_Vector_3& xPosition)
{
    // All five planes pass through the camera position, so one dot product gives each distance.
    // The normals must be up to date before this runs.
    for (u32 i = 0; i < 5; ++i)
        m_xPlanes.m_afDistance[i] = m_xPlanes.m_axNormal[i].Dot(xPosition);
}

bool Kelto_ViewFrustum::IsPointInside(const Kelto_Vector_3& xPoint) const
{
    // Normals point outwards, so a larger dot product than the plane's distance means outside. A
    // point exactly on a plane counts as inside.
    for (u32 i = 0; i < 5; ++i)
        if (m_xPlanes.m_axNormal[i].Dot(xPoint) > m_xPlanes.m_afDistance[i])
            return false;
    return true;
}

bool Kelto_ViewFrustum::IsBoxOutside(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xHalfExtents) const
{
    // Every plane is tested (see Kelto_IsBoxInViewFrustum): no branch to mispredict per plane.
    bool bOutside = false;
    // The centre's projection less the projected half extents is the box's innermost reach along
    // the normal, so the box is outside once that lies beyond a single plane. For the normal (0.6,
    // 0, -0.8) and half extents of 1 the reach is 1.4: a centre 1.5 beyond the plane is outside,
    // one 1.2 beyond is not. A box near a frustum edge can miss the view and still not be reported
    // outside.
    for (u32 i = 0; i < 5; ++i)
        bOutside |= xCentre.Dot(m_xPlanes.m_axNormal[i]) - xHalfExtents.Dot(m_xPlanes.m_axAbsNormal[i]) >
                    m_xPlanes.m_afDistance[i];
    return bOutside;
}

// ---------------------------------------------------------------------------
// The record

Kelto_Camera::Kelto_Camera()
    : m_fFarZ(0.0f), m_fNearZ(0.0f), m_xPosition(0.0f, 0.0f, 0.0f), m_xEuler(0.0f, 0.0f, 0.0f),
      m_xQuat(0.0f, 0.0f, 0.0f, 1.0f), m_fAspectRatio(0.0f), m_fInverseAspectRatio(0.0f), m_fHalfHorizontalFOV(0.0f),
      m_fSecHalfHorizontalFOV(0.0f), m_fTanHalfHorizontalFOV(0.0f), m_fCotHalfHorizontalFOV(0.0f),
      m_fHalfVerticalFOV(0.0f), m_fSecHalfVerticalFOV(0.0f), m_fTanHalfVerticalFOV(0.0f), m_fCotHalfVerticalFOV(0.0f),
      m_fZoomFactor(0.0f), m_uEntityToIgnore(0), m_bIsActive(true)
{
    // Matches the zero Euler angles and the unit quaternion above, so the three orientation forms
    // agree from the start. The half angles are still 0, so the record needs a field of view
    // before its frustum or projection means anything.
    m_xOrientation.SetIdentity();
    Platform_CameraDataInitialiseHook(this);
    m_xHDRSettings.SetDefaults();
}

void Kelto_Camera::ComputeFrustum()
{
    // Must follow each change of orientation or half angles. A change of position alone only needs
    // new distances.
    m_xFrustum.Compute(m_xOrientation, m_xPosition, m_fHalfHorizontalFOV, m_fHalfVerticalFOV);
}

// Both half angles must be set first, as the cached terms are all derived from them; the frustum
// comes last because it uses the same angles.
void Kelto_Camera::ComputeFieldOfView()
{
    m_fTanHalfHorizontalFOV = std::tan(m_fHalfHorizontalFOV);
    m_fCotHalfHorizontalFOV = 1.0f / m_fTanHalfHorizontalFOV;
    m_fSecHalfHorizontalFOV = 1.0f / std::cos(m_fHalfHorizontalFOV);
    m_fTanHalfVerticalFOV = std::tan(m_fHalfVerticalFOV);
    m_fCotHalfVerticalFOV = 1.0f / m_fTanHalfVerticalFOV;
    m_fSecHalfVerticalFOV = 1.0f / std::cos(m_fHalfVerticalFOV);
    // Equal to the reference cotangent times the tangent of the half angle: 1 at the reference
    // angle and smaller for a narrower view. At a 40 degree horizontal view it is 1.3032 times
    // 0.3640, about 0.474.
    m_fZoomFactor = Module().fReferenceCotangent / m_fCotHalfHorizontalFOV;
    ComputeFrustum();
}

bool Kelto_Camera::IsDifferent(const Kelto_Camera& xOther) const
{
    if ((m_xPosition - xOther.m_xPosition).MagnitudeSquared() >= fPOSITION_TOLERANCE_SQUARED)
        return true;
    if (std::fabs(m_xQuat.Dot(xOther.m_xQuat)) < 1.0f - fQUAT_TOLERANCE)
        return true;
    if (m_fFarZ != xOther.m_fFarZ || m_fNearZ != xOther.m_fNearZ)
        return true;
    // The HDR records are never compared value by value: a camera handed over always counts as new.
    return true;
}

// ---------------------------------------------------------------------------
// Selection and module state

void Kelto_Camera::SetCurrentCamera(u32 uCamIdx)
{
    CameraModule& m = Module();
    KELTO_ASSERT(uCamIdx < static_cast<u32>(m.iNumberOfCameras), "");
    // Choosing the selected index again does nothing, so it does not raise the change flag.
    if (uCamIdx >= KELTO_MAX_NO_OF_CAMERAS || uCamIdx == m.uCurrentIndex)
        return;
    m.pxCurrent = &m.axCameras[uCamIdx];
    m.uCurrentIndex = uCamIdx;
    // One bit per camera: index 2 gives 4. An 8-bit mask has room for indices 0 to 7.
    m.ucCameraMask = static_cast<u8>(1u << uCamIdx);
    m.bChanged = true;
}

Kelto_Camera* Kelto_Camera::GetCurrentCamera() { return Module().pxCurrent; }
u32 Kelto_Camera::GetCurrentCameraIndex() { return Module().uCurrentIndex; }

Kelto_Camera* Kelto_Camera::GetCamera(u32 uIndex)
{
    if (uIndex >= KELTO_MAX_NO_OF_CAMERAS)
    {
        KELTO_ASSERTF(false, "Kelto_Camera::GetCamera - camera index %u out of range", uIndex);
        // Never null: after the report a bad index yields record 0, so a caller that writes
        // through the result changes that camera.
        return &Module().axCameras[0];
    }
    return &Module().axCameras[uIndex];
}

s32 Kelto_Camera::GetNumberOfCameras() { return Module().iNumberOfCameras; }

bool Kelto_Camera::IsCameraActive(u32 uIndex)
{
    // The range test comes first, so a bad index reads as inactive and never touches the array.
    return uIndex < KELTO_MAX_NO_OF_CAMERAS && Module().axCameras[uIndex].m_bIsActive;
}

void Kelto_Camera::SetNumberOfCameras(s32 iNumber)
{
    const bool bInRange = iNumber > 0 && iNumber <= static_cast<s32>(KELTO_MAX_NO_OF_CAMERAS);
    KELTO_ASSERT(bInRange, "camera count out of range");
    // A count out of range is reported and the old count kept, as GetNearestCameraDistanceSquared
    // loops over the array up to it.
    if (bInRange)
        Module().iNumberOfCameras = iNumber;
}

u8 Kelto_Camera::GetCameraMask() { return Module().ucCameraMask; }
bool Kelto_Camera::HasChanged() { return Module().bChanged; }
void Kelto_Camera::ClearChanged() { Module().bChanged = false; }
void Kelto_Camera::ApplyChanges()
{
    if (HasChanged() || GetNumberOfCameras() > 1)
        ClearChanged();
}
// Records take up the new ratio only at their next field of view call, whereas GetProjectionMatrix
// reads it directly.
void Kelto_Camera::SetAspectRatio(f32 fAspectRatio) { Module().fScreenAspectRatio = fAspectRatio; }
f32 Kelto_Camera::GetAspectRatio() { return Module().fScreenAspectRatio; }
// Takes the full angle, so 90 degrees gives a cotangent of 1. Zoom factors already stored stay as
// they are until the next field of view call on their record.
void Kelto_Camera::SetReferenceFOV(f32 fFullAngle) { Module().fReferenceCotangent = 1.0f / std::tan(0.5f * fFullAngle); }

// ---------------------------------------------------------------------------
// Setters of the current camera

void Kelto_Camera::SetPosition(const Kelto_Vector_3& xPosition, bool bExact)
{
    Kelto_Camera& c = Current();
    // The comparison is with the stored position, not the last one requested, so a slow drift in
    // tiny steps is taken up once it adds up to the threshold. An exact call accepts the smallest
    // change.
    const bool bDifferent = bExact ? (xPosition.x != c.m_xPosition.x || xPosition.y != c.m_xPosition.y ||
                                      xPosition.z != c.m_xPosition.z)
                                   : (xPosition - c.m_xPosition).MagnitudeSquared() >= fPOSITION_TOLERANCE_SQUARED;
    if (!bDifferent)
        return;
    c.m_xPosition = xPosition;
    // The orientation is unchanged, so the normals still hold and only the distances move.
    c.m_xFrustum.ComputeDistances(xPosition);
    Module().bChanged = true;
}

void Kelto_Camera::SetOrientation(const Kelto_Matrix_3x3& xOrientation, bool bExact)
{
    Kelto_Camera& c = Current();
    if (!MatricesDiffer(xOrientation, c.m_xOrientation, bExact))
        return;
    c.m_xOrientation = xOrientation;
    // Matrix, Euler angles and quaternion describe one rotation and are read separately, so each
    // orientation setter must refresh all three before it rebuilds the frustum.
    c.m_xEuler.FromMatrix(xOrientation);
    c.m_xQuat.FromMatrix(xOrientation);
    c.ComputeFrustum();
    Module().bChanged = true;
}

void Kelto_Camera::SetOrientationFromQuat(const Kelto_Quat& xQuat)
{
    Kelto_Camera& c = Current();
    // q and −q are one orientation.
    if (!(std::fabs(xQuat.Dot(c.m_xQuat)) < 1.0f - fQUAT_TOLERANCE))
        return;
    xQuat.ToMatrix(c.m_xOrientation);
    c.m_xEuler.FromMatrix(c.m_xOrientation);
    c.m_xQuat = xQuat;
    c.ComputeFrustum();
    Module().bChanged = true;
}

void Kelto_Camera::SetEulerAngles(const Kelto_Euler_3& xAngles)
{
    Kelto_Camera& c = Current();
    // Compared exactly and by component: another triple for the same rotation still counts as a
    // change, and the caller's own angles are stored rather than ones derived from the matrix.
    if (xAngles.x == c.m_xEuler.x && xAngles.y == c.m_xEuler.y && xAngles.z == c.m_xEuler.z)
        return;
    xAngles.ToMatrix(c.m_xOrientation);
    c.m_xEuler = xAngles;
    c.m_xQuat.FromMatrix(c.m_xOrientation);
    c.ComputeFrustum();
    Module().bChanged = true;
}

void Kelto_Camera::SetFarZ(f32 fFarZ)
{
    Kelto_Camera& c = Current();
    if (fFarZ == c.m_fFarZ)
        return;
    // No frustum rebuild is needed, since the frustum has no far plane.
    c.m_fFarZ = fFarZ;
    Module().bChanged = true;
}

void Kelto_Camera::SetNearZ(f32 fNearZ)
{
    Kelto_Camera& c = Current();
    if (fNearZ == c.m_fNearZ)
        return;
    // Plane 0 of the frustum runs through the camera position, not the near distance, so the
    // frustum stays valid here too.
    c.m_fNearZ = fNearZ;
    Module().bChanged = true;
}

void Kelto_Camera::SetFieldOfView(bool bHorizontal, f32 fFullAngle, f32 fNormalisedXOverYAspectRatio)
{
    // A field of view or aspect ratio not above 0 would make every derived value infinite;
    // after the report the camera keeps the field of view it had.
    const bool bValid = fFullAngle > 0.f && fNormalisedXOverYAspectRatio > 0.f;
    KELTO_ASSERT(bValid, "Bad values for field of view");
    if (!bValid)
        return;
    Kelto_Camera& c = Current();
    // The argument is relative to the screen: 1.0 on a 4:3 screen gives 1.333, and 0.5, for a view
    // half as wide, gives 0.667.
    c.m_fAspectRatio = fNormalisedXOverYAspectRatio * Module().fScreenAspectRatio;
    c.m_fInverseAspectRatio = 1.0f / c.m_fAspectRatio;
    if (bHorizontal)
    {
        c.m_fHalfHorizontalFOV = 0.5f * fFullAngle;
        // The tangents of the half angles stand in the ratio of width to height. A full horizontal
        // angle of 90 degrees at 4:3 gives 1 / 1.333 = 0.75, a half angle of 36.87 and a full
        // vertical angle of about 73.7 degrees.
        c.m_fHalfVerticalFOV = std::atan2(std::tan(c.m_fHalfHorizontalFOV), c.m_fAspectRatio);
    }
    else
    {
        c.m_fHalfVerticalFOV = 0.5f * fFullAngle;
        // The inverse ratio as second argument multiplies the tangent by the aspect ratio: the
        // default 67.5 degrees vertical at 4:3 becomes about 83.4 degrees horizontal.
        c.m_fHalfHorizontalFOV = std::atan2(std::tan(c.m_fHalfVerticalFOV), c.m_fInverseAspectRatio);
    }
    c.ComputeFieldOfView();
    Module().bChanged = true;
}

void Kelto_Camera::SetHorizontalFOV(f32 fHorizontalFOV, f32 fNormalisedXOverYAspectRatio)
{
    SetFieldOfView(true, fHorizontalFOV, fNormalisedXOverYAspectRatio);
}

void Kelto_Camera::SetVerticalFOV(f32 fVerticalFOV, f32 fNormalisedXOverYAspectRatio)
{
    SetFieldOfView(false, fVerticalFOV, fNormalisedXOverYAspectRatio);
}

void Kelto_Camera::SetViewport(const Kelto_Camera_Viewport& xViewport)
{
    Kelto_Camera& c = Current();
    if (xViewport == c.m_xViewport)
        return;
    c.m_xViewport = xViewport;
    Module().bChanged = true;
}

void Kelto_Camera::SetViewport(f32 fScaleX, f32 fScaleY, f32 fOffsetX, f32 fOffsetY)
{
    Kelto_Camera_Viewport x;
    x.fScaleX = fScaleX;
    x.fScaleY = fScaleY;
    x.fOffsetX = fOffsetX;
    x.fOffsetY = fOffsetY;
    SetViewport(x);
}

void Kelto_Camera::SetEntityToIgnore(u32 uGuid)
{
    // This only reports; the guid is stored below either way.
    KELTO_ASSERT(uGuid != KELTO_GUID_UNREGISTERED,
                 "By setting the entity to ignore to KELTO_GUID_UNREGISTERED, you will be preventing lots of guid-free "
                 "things from drawing, e.g. Cutscene actors. Was this your intention?");
    Current().m_uEntityToIgnore = uGuid;
}

// Unlike the view setters, this one and the HDR setter do not raise the change flag.
void Kelto_Camera::SetActive(bool bActive) { Current().m_bIsActive = bActive; }
void Kelto_Camera::SetHDRSettings(const Kelto_HDR_Settings& xSettings) { Current().m_xHDRSettings = xSettings; }

void Kelto_Camera::ResetCurrentCamera()
{
    // Raised directly, as the lines below write the viewport, the ignored entity and the HDR
    // settings without their setters. Position, orientation and the near and far distances are
    // kept.
    Module().bChanged = true;
    Current().m_xViewport = Kelto_Camera_Viewport();
    // Going through the setter also rebuilds the zoom factor and the frustum from the orientation
    // and position that were kept.
    SetVerticalFOV(fDEFAULT_VERTICAL_FOV, 1.0f);
    Current().m_uEntityToIgnore = 0;
    Current().m_xHDRSettings.SetDefaults();
}

// ---------------------------------------------------------------------------
// Getters of the current camera

const Kelto_Vector_3& Kelto_Camera::GetPosition() { return Current().m_xPosition; }
// The reference points into the record selected at the time of the call: it sees later changes to
// that record but does not follow a new selection.
const Kelto_Matrix_3x3& Kelto_Camera::GetOrientation() { return Current().m_xOrientation; }
const Kelto_Euler_3& Kelto_Camera::GetEulerAngles() { return Current().m_xEuler; }
const Kelto_Quat& Kelto_Camera::GetOrientationQuat() { return Current().m_xQuat; }
f32 Kelto_Camera::GetFarZ() { return Current().m_fFarZ; }
f32 Kelto_Camera::GetNearZ() { return Current().m_fNearZ; }
f32 Kelto_Camera::GetHorizontalFOV() { return 2.0f * Current().m_fHalfHorizontalFOV; }
f32 Kelto_Camera::GetCurrentVerticalFOV() { return 2.0f * Current().m_fHalfVerticalFOV; }
f32 Kelto_Camera::GetTanHalfHorizontalFOV() { return Current().m_fTanHalfHorizontalFOV; }
f32 Kelto_Camera::GetTanHalfVerticalFOV() { return Current().m_fTanHalfVerticalFOV; }
f32 Kelto_Camera::GetCotHalfHorizontalFOV() { return Current().m_fCotHalfHorizontalFOV; }
f32 Kelto_Camera::GetCotHalfVerticalFOV() { return Current().m_fCotHalfVerticalFOV; }
f32 Kelto_Camera::GetZoomFactor() { return Current().m_fZoomFactor; }
const Kelto_Camera_Viewport& Kelto_Camera::GetViewport() { return Current().m_xViewport; }
const Kelto_ViewFrustum& Kelto_Camera::GetViewFrustum() { return Current().m_xFrustum; }
u32 Kelto_Camera::GetEntityToIgnore() { return Current().m_uEntityToIgnore; }
bool Kelto_Camera::IsActive() { return Current().m_bIsActive; }
void Kelto_Camera::GetHDRSettings(Kelto_HDR_Settings& rxOut) { rxOut = Current().m_xHDRSettings; }

void Kelto_Camera::GetForwardVector(Kelto_Vector_3& rxOut, bool bFlatten)
{
    rxOut = Current().m_xOrientation.GetColumn2();
    if (!bFlatten)
        return;
    // Dropping y and rescaling keeps the heading at unit length: a forward vector of (0.6, 0.8, 0)
    // becomes (1, 0, 0).
    Kelto_Vector_3 xFlat(rxOut.x, 0.0f, rxOut.z);
    const f32 fLength = xFlat.Magnitude();
    if (fLength > 0.0f)
        xFlat = xFlat * (1.0f / fLength);
    // A usable length has been scaled to 1 by now, so this catches a camera looking straight up or
    // down, which has no heading; the caller then gets a zero vector.
    if (xFlat.MagnitudeSquared() < fPOSITION_TOLERANCE_SQUARED)
    {
        KELTO_ASSERT(false, "false == xFwdVec.ApproximatelyEquals( Kelto_Vector_3( 0.0f, 0.0f, 0.0f ) )");
        rxOut = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    rxOut = xFlat;
}

// ---------------------------------------------------------------------------
// Matrices

void Kelto_Camera::GetCameraMatrix(Kelto_AMatrix4x4& rxOut)
{
    const Kelto_Camera& c = Current();
    // Camera space to world space; GetViewMatrix builds the inverse of this.
    rxOut = Kelto_AMatrix4x4(c.m_xOrientation, c.m_xPosition);
}

void Kelto_Camera::GetViewMatrix(Kelto_AMatrix4x4& rxOut)
{
    const Kelto_Camera& c = Current();
    const Kelto_Matrix_3x3& m = c.m_xOrientation;
    // The inverse of a rotation is its transpose, which spares a general matrix inversion. With an
    // identity orientation and position (1, 2, 3) the translation below comes to (-1, -2, -3).
    const Kelto_Matrix_3x3 xTransposed(m.e11, m.e21, m.e31, m.e12, m.e22, m.e32, m.e13, m.e23, m.e33);
    // −Rᵀ·position: the right, up and forward components of the position, negated.
    const Kelto_Vector_3 xTranslation(-m.GetColumn0().Dot(c.m_xPosition), -m.GetColumn1().Dot(c.m_xPosition),
                                      -m.GetColumn2().Dot(c.m_xPosition));
    rxOut = Kelto_AMatrix4x4(xTransposed, xTranslation);
}

void Kelto_Camera::GetProjectionMatrix(Kelto_AMatrix4x4& rxOut)
{
    const Kelto_Camera& c = Current();
    // The record stores the half angle, so it is doubled here to pass the full one.
    rxOut.SetPerspectiveProjection(2.0f * c.m_fHalfVerticalFOV, Module().fScreenAspectRatio, c.m_fNearZ, c.m_fFarZ);
}

void Kelto_Camera::GetInverseProjectionMatrix(Kelto_AMatrix4x4& rxOut)
{
    Kelto_AMatrix4x4 xProjection;
    GetProjectionMatrix(xProjection);
    xProjection.Inverse(rxOut);
}

// ---------------------------------------------------------------------------
// Queries

bool Kelto_Camera::ProjectToScreen(Kelto_Vector_3& rxPoint, bool bToPixels)
{
    const Kelto_Camera& c = Current();
    // The three dot products below turn this offset into distances to the right, up and ahead of
    // the camera.
    const Kelto_Vector_3 d = rxPoint - c.m_xPosition;
    f32 x = d.Dot(c.m_xOrientation.GetColumn0());
    f32 y = d.Dot(c.m_xOrientation.GetColumn1());
    const f32 z = d.Dot(c.m_xOrientation.GetColumn2());
    // A point level with the camera plane would divide by zero; it is placed at the screen centre
    // instead and so counts as on screen.
    if (z == 0.0f)
    {
        x = 0.5f;
        y = 0.5f;
    }
    else
    {
        // The console server's display is never mirrored, so x keeps its sign.
        x = x * c.m_fCotHalfHorizontalFOV * (0.5f / z) + 0.5f;
        // The horizontal cotangent times the aspect ratio equals the vertical cotangent. For a 90
        // degree horizontal view at 4:3, a point 1 up and 2 ahead gives 1.333 * 0.25 + 0.5 =
        // 0.833, and 1 to the right gives x = 0.75.
        y = y * c.m_fCotHalfHorizontalFOV * c.m_fAspectRatio * (0.5f / z) + 0.5f;
    }
    // Decided while x and y are still fractions of the view, with the edges included. A point
    // behind the camera has a negative z and is mirrored through the centre, so callers must look
    // at the sign of the returned z to tell it apart.
    const bool bOnScreen = x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f;
    if (bToPixels)
    {
        // No tiled screenshot is ever taken here: the screenshot offset is (0, 0).
        x = (x * c.m_xViewport.fScaleX + c.m_xViewport.fOffsetX) * static_cast<f32>(KELTO_PLATFORM_SCREEN_WIDTH);
        // The viewport maps the view's fraction to a fraction of the whole screen before the size
        // is applied: with scale 0.5 and offset 0.5, the middle of the view lands at 0.75 of the
        // screen.
        y = (y * c.m_xViewport.fScaleY + c.m_xViewport.fOffsetY) * static_cast<f32>(KELTO_PLATFORM_SCREEN_HEIGHT);
    }
    rxPoint = Kelto_Vector_3(x, y, z);
    return bOnScreen;
}

f32 Kelto_Camera::GetNearestCameraDistanceSquared(const Kelto_Vector_3& xPoint, u32 uCameraMask)
{
    CameraModule& m = Module();
    // Also the result when the mask selects none of the cameras in use, so callers see a very
    // distant point rather than an error.
    f32 fNearest = 1e30f;
    for (s32 i = 0; i < m.iNumberOfCameras; ++i)
    {
        if ((uCameraMask & (1u << i)) == 0)
            continue;
        const Kelto_Camera& xCamData = m.axCameras[i];
        KELTO_ASSERT(xCamData.m_bIsActive, "");
        // Both factors are squared because the distance is: at zoom 0.5 a point 10 units away
        // counts as 100 * 0.25 = 25, as if it were 5 away. A zoomed-in camera thus makes things
        // count as nearer.
        const f32 fValue = (xPoint - xCamData.m_xPosition).MagnitudeSquared() * xCamData.m_fZoomFactor * xCamData.m_fZoomFactor;
        if (fValue < fNearest)
            fNearest = fValue;
    }
    return fNearest;
}

bool Kelto_Camera::IsBoxOutsideCurrentFrustum(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xHalfExtents)
{
    return Current().m_xFrustum.IsBoxOutside(xCentre, xHalfExtents);
}

// ---------------------------------------------------------------------------
// Debug and life cycle

void Kelto_Camera::RegisterConsoleItems()
{
    // Looked up first so that a repeated call does not add the variable twice. The console gets
    // the address of the flag, which stays valid because the module is a static and ResetModule
    // writes to it in place.
    if (!Kelto_CommandConsole::FindVar(u"Camera.ShowPosAndOri"))
        Kelto_CommandConsole::AddVar_Bool(u"Camera.ShowPosAndOri", &Module().bShowPosAndOri);
}

void Kelto_Camera::DebugRender()
{
    if (!Module().bShowPosAndOri)
        return;
    const Kelto_Vector_3& p = GetPosition();
    const Kelto_Euler_3& e = GetEulerAngles();
    // The Euler angles are kept in radians and shown in degrees.
    const double dDegrees = 180.0 / 3.14159265358979;
    Kelto_Primitive_Render::SetDrawParameters(0.0f, 0, false);
    Kelto_Primitive_Render::DebugStringAt(Kelto_Vector_2(0.05f, 0.05f), 0xFFFFFF80u,
                                          "Cam pos=(%.1f, %.1f, %.1f) ori=(%.1f, %.1f, %.1f)", static_cast<double>(p.x),
                                          static_cast<double>(p.y), static_cast<double>(p.z), e.x * dDegrees,
                                          e.y * dDegrees, e.z * dDegrees);
    Kelto_Primitive_Render::ResetContext();
}

void Kelto_Camera::Initialise()
{
    // Done before the adapters are installed, so the first query through them already finds a
    // valid field of view and frustum.
    ResetCurrentCamera();
    Kelto_Entity_RenderView::Install(&g_xRenderView);
    Kelto_Trigger_CameraView::Install(&g_xTriggerView);
}

void Kelto_Camera::Shutdown()
{
    // Removed only if still installed, so that a view installed by someone else in the meantime
    // stays in place.
    if (Kelto_Entity_RenderView::Get() == &g_xRenderView)
        Kelto_Entity_RenderView::Install(nullptr);
    if (Kelto_Trigger_CameraView::Get() == &g_xTriggerView)
        Kelto_Trigger_CameraView::Install(nullptr);
    // The fly camera's control map goes with the cameras.
    Kelto_FlyCam::Shutdown();
}

void Kelto_Camera::ResetModule()
{
    CameraModule& m = Module();
    // Fresh records have zero half angles, so a field of view must be set again, as Initialise
    // does, before they are used. The installed adapters are not touched here.
    for (Kelto_Camera& c : m.axCameras)
        c = Kelto_Camera();
    m.pxCurrent = &m.axCameras[0];
    // Pointer, index and mask go back together to the state before any selection, with record 0
    // current but no camera chosen.
    m.uCurrentIndex = NO_CAMERA_INDEX;
    m.iNumberOfCameras = 1;
    m.ucCameraMask = 0;
    m.bChanged = true;
    m.fScreenAspectRatio = fINITIAL_SCREEN_ASPECT_RATIO;
    m.fReferenceCotangent = fINITIAL_REFERENCE_COTANGENT;
    m.bShowPosAndOri = false;
}
