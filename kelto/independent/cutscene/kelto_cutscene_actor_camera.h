#ifndef KELTO_CUTSCENE_ACTOR_CAMERA_H
#define KELTO_CUTSCENE_ACTOR_CAMERA_H

// A cutscene camera: it follows its tracks, looks at a target actor or along its track, can
// ride bone 0 of an animation, shakes, and, as its cutscene's current camera while that
// cutscene drives the camera, sets engine camera 0 (position, orientation, vertical field of
// view, near and far planes), blended in from where the camera stood when the cutscene began.

#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/cutscene/kelto_cutscene_camera_shake.h"

class Kelto_HierarchyAnim;

class Kelto_Cutscene_Actor_Camera : public Kelto_Cutscene_Actor
{
public:
    enum : u32
    {
        CAMERA_FLAG_LOOK_AROUND = 0x1,
        CAMERA_FLAG_NEAR_PLANE = 0x2,
        CAMERA_FLAG_FAR_PLANE = 0x4,
    };
    enum : u32
    {
        FOLLOW_FLAG_LOOP = 0x10000,
        FOLLOW_FLAG_KEEP_TARGET = 0x20000000,
    };
    static constexpr u32 TRACK_FLAG_ROLL = 0x4;

    explicit Kelto_Cutscene_Actor_Camera(Kelto_Cutscene* pxCutscene);
    ~Kelto_Cutscene_Actor_Camera() override {}

    void Reset() override;
    void Update(f32 fFrameTime) override;
    u32 GetLegacyTrackFlags() const override { return 8; }
    void SetFromRecord(Kelto_CutsceneActor_Record& rxRecord) override;
    virtual void FollowAnimation(s32 iAnimIndex, f32 fEventTime, u32 uFlags);

    // No name clears the target.
    void SetTarget(const char* szName);
    void ChangeShake(const Kelto_Cutscene_CameraShake& xShake, f32 fDuration);
    // The first track's first point; false without one.
    bool GetStartPivot(Kelto_Vector_3& rxOut) const;
    f32 GetBlendInTime() const { return BlendInTime; }
    // Drives engine camera 0 while this camera's cutscene drives the camera.
    void ApplyToCamera();

    // The look-around offset that every camera shares.
    static Kelto_Euler_3& GetLookAroundOffset();

    Kelto_String TargetName;
    f32 VerticalFOV;
    f32 NearPlane = 0.25f;
    f32 FarPlane = 1000.0f;
    Kelto_Cutscene_Actor* Target = nullptr;
    const Kelto_HierarchyAnim* FollowedAnimation = nullptr;
    f32 FollowTime = 0.0f;
    f32 FollowTimer = 0.0f;
    f32 BlendInTime = 0.0f;
    u32 FollowFlags = 0;
    f32 CurrentFOV;
    Kelto_Cutscene_CameraShake AuthoredShake;
    Kelto_Cutscene_CameraShake CurrentShake;
    Kelto_Cutscene_CameraShake PreviousShake;
    f32 ShakeBlendStart = 0.0f;
    f32 ShakeBlendEnd = 0.0f;
    u32 CameraFlags = 0;
    f32 YLimit = 0.0f;
    f32 XLimit = 0.0f;
    f32 AuthoredYLimit = 0.0f;
    f32 AuthoredXLimit = 0.0f;
    f32 StartFOV = 0.5f;
    Kelto_Vector_3 StartPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 StartOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
};

class Kelto_ClientCutscene_Actor_Camera : public Kelto_Cutscene_Actor_Camera
{
public:
    explicit Kelto_ClientCutscene_Actor_Camera(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Actor_Camera(pxCutscene) {}
    void Update(f32 fFrameTime) override;
};

#endif
