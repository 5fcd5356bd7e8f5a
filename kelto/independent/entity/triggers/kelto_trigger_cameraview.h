#ifndef KELTO_TRIGGER_CAMERAVIEW_H
#define KELTO_TRIGGER_CAMERAVIEW_H

// What the client halves of the look-at and debug waypoint triggers ask of the
// machine's local players and cameras. The presentation installs an answer
// once cameras exist; until then (and always on the dedicated server) there
// are no local players and no camera, so these triggers count and show nothing.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Trigger_CameraView
{
public:
    virtual ~Kelto_Trigger_CameraView() {}

    // The entity system's local player list, in its order: whether entry i has an entity and its GUID.
    virtual u32 GetNumberOfLocalPlayers() = 0;
    virtual bool GetLocalPlayer(u32 uIndex, u32& ruGuid) = 0;

    virtual u32 GetNumberOfCameras() = 0;
    virtual s32 GetCurrentCameraIndex() = 0;
    virtual void SetCurrentCamera(s32 iIndex) = 0;
    // The current camera's world position, and its forward vector (not flattened).
    virtual Kelto_Vector_3 GetCameraPosition() = 0;
    virtual Kelto_Vector_3 GetForwardVector() = 0;
    // Radians.
    virtual f32 GetCurrentVerticalFOV() = 0;
    // x and y on the screen (0 to 1 across it) and the depth in front of the camera in z.
    virtual Kelto_Vector_3 ProjectToScreen(const Kelto_Vector_3& xPoint) = 0;
    // The same in viewport pixels.
    virtual Kelto_Vector_3 ProjectToViewport(const Kelto_Vector_3& xPoint) = 0;
    // Inside the current camera's view frustum, with no margin.
    virtual bool IsInFrustum(const Kelto_Vector_3& xPoint) = 0;
    // The visibility system's occlusion answer for the box.
    virtual bool IsVisible(const Kelto_Bounding_Box& xBox) = 0;

    // Null removes it; the caller keeps ownership.
    static void Install(Kelto_Trigger_CameraView* pxView);
    static Kelto_Trigger_CameraView* Get();
};

#endif
