/*
 * Turns a cutscene camera's tracks into a view and hands it to the engine. Reset looks up the
 * target and records where the engine camera stood. Update then builds the orientation in layers,
 * each multiplied onto the last: target or track, followed animation, shake, look-around offset.
 * The client class passes the result on through ApplyToCamera while this is its cutscene's camera.
 * The look-around offset is a single shared value, which Update clamps in place to the limits of
 * the camera being updated.
 */
#include "kelto/independent/cutscene/kelto_cutscene_actor_camera.h"

#include <algorithm>
#include <cmath>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/core/maths/kelto_interpolator.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_hooks.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/cutscene/kelto_cutscene_track.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/pc/talmor_project_platformhooks.h"

namespace
{
Kelto_Euler_3 s_xLookAroundOffset(0.0f, 0.0f, 0.0f);
const f32 DEGREES_TO_RADIANS = 3.14159265358979f / 180.0f;
const f32 CUTSCENE_ASPECT = 1.7777778f;
} // namespace

Kelto_Euler_3& Kelto_Cutscene_Actor_Camera::GetLookAroundOffset() { return s_xLookAroundOffset; }

// Members initialise in declaration order, so VerticalFOV has to stay declared before CurrentFOV,
// which copies it.
Kelto_Cutscene_Actor_Camera::Kelto_Cutscene_Actor_Camera(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Actor(TYPE_CAMERA, pxCutscene), VerticalFOV(Project_GetDefaultCameraFOV()), CurrentFOV(VerticalFOV)
{
}

void Kelto_Cutscene_Actor_Camera::SetFromRecord(Kelto_CutsceneActor_Record& rxRecord)
{
    Kelto_Cutscene_Actor::SetFromRecord(rxRecord);
    TargetName = rxRecord.m_xTargetName;
    VerticalFOV = CurrentFOV = rxRecord.m_fFOV;
    // The authored values are kept apart so that Reset can undo a ChangeShake or changed limits.
    AuthoredShake = CurrentShake = PreviousShake = rxRecord.m_xShake;
    CameraFlags = rxRecord.m_uCameraFlags;
    AuthoredYLimit = YLimit = rxRecord.m_fYLimit;
    AuthoredXLimit = XLimit = rxRecord.m_fXLimit;
    NearPlane = rxRecord.m_fNearPlane;
    FarPlane = rxRecord.m_fFarPlane;
    BlendInTime = rxRecord.m_fBlendInTime;
}

void Kelto_Cutscene_Actor_Camera::SetTarget(const char* szName)
{
    // Copied first: the name may be this camera's own.
    const Kelto_String xName(szName ? szName : "");
    TargetName = xName;
    Target = (Cutscene && !TargetName.IsEmpty()) ? Cutscene->FindActorByName(TargetName.GetString()) : nullptr;
}

void Kelto_Cutscene_Actor_Camera::Reset()
{
    Kelto_Cutscene_Actor::Reset();
    CurrentFOV = VerticalFOV;
    Target = (Cutscene && !TargetName.IsEmpty()) ? Cutscene->FindActorByName(TargetName.GetString()) : nullptr;
    if (Cutscene && !Cutscene->CameraActor)
        Cutscene->SetCamera(this);
    // With both ends at 0, an update at time 0 takes the PreviousShake branch, so PreviousShake
    // has to match CurrentShake as well.
    ShakeBlendStart = ShakeBlendEnd = 0.0f;
    CurrentShake = AuthoredShake;
    PreviousShake = CurrentShake;
    FollowedAnimation = nullptr;
    s_xLookAroundOffset = Kelto_Euler_3(0.0f, 0.0f, 0.0f);
    YLimit = AuthoredYLimit;
    XLimit = AuthoredXLimit;
    // The start of the blend-in, which has to be read before this camera first sets the engine's
    // view.
    Kelto_Cutscene_Hooks::Get().GetCameraView(StartPosition, StartOrientation, StartFOV);
}

// Called at time 4 with a duration of 2, the blend runs from 4 to 6 and is half done at 5. A
// duration of 0 switches on the first update after Time moves on, without a division.
void Kelto_Cutscene_Actor_Camera::ChangeShake(const Kelto_Cutscene_CameraShake& xShake, f32 fDuration)
{
    PreviousShake = CurrentShake;
    CurrentShake = xShake;
    ShakeBlendStart = Time;
    ShakeBlendEnd = Time + fDuration;
}

bool Kelto_Cutscene_Actor_Camera::GetStartPivot(Kelto_Vector_3& rxOut) const
{
    const Kelto_Cutscene_Track* pxStartTrack = GetTrack(NextFilledTrack(0));
    KELTO_ASSERT(pxStartTrack, "NumberOfTracks > 0");
    if (!pxStartTrack)
        return false;
    KELTO_ASSERT(pxStartTrack->NumberOfPivots > 0, "pxStartTrack->NumberOfPivots > 0");
    if (pxStartTrack->NumberOfPivots <= 0 || pxStartTrack->Pivots.empty())
        return false;
    // Beyond one point the first pivot is the extra control point before the first point.
    rxOut = pxStartTrack->Pivots[pxStartTrack->NumberOfPivots > 1 ? 1 : 0];
    return true;
}

// An event due at 10.0 and handled at 10.03 starts the animation 0.03 seconds in, so a late frame
// does not shift it. FollowedAnimation is cleared first, which means that index -1 or an unknown
// name ends the following.
void Kelto_Cutscene_Actor_Camera::FollowAnimation(s32 iAnimIndex, f32 fEventTime, u32 uFlags)
{
    const f32 fTimer = Cutscene ? Cutscene->Timer : 0.0f;
    FollowedAnimation = nullptr;
    FollowTime = fTimer - fEventTime;
    FollowTimer = fTimer;
    FollowFlags = uFlags;
    if (iAnimIndex == -1 || !Cutscene || !Cutscene->GetRecord())
        return;
    const char* szName = Cutscene->GetRecord()->m_xAnimationNames.GetName(iAnimIndex);
    if (szName && szName[0])
        FollowedAnimation = Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(szName));
}

void Kelto_Cutscene_Actor_Camera::Update(f32 fFrameTime)
{
    if (!GetCurrentTrack())
        return;
    Kelto_Cutscene_Actor::Update(fFrameTime);
    const Kelto_Cutscene_Track* T = GetCurrentTrack();
    const Kelto_Cutscene_Track* N = GetNextTrack();
    const f32 fTimer = Cutscene ? Cutscene->Timer : Time;

    // A followed animation switches the target off unless its flags keep it. A target without a
    // current track is ignored.
    const bool bLooking = Target && Target->GetCurrentTrack() &&
                          !(FollowedAnimation && !(FollowFlags & FOLLOW_FLAG_KEEP_TARGET));
    if (bLooking)
    {
        Kelto_Vector_3 xTarget;
        Target->GetPosition(xTarget);
        Kelto_Vector_3 xDirection = xTarget - Position;
        // A target exactly at the camera gives no direction to normalise; the last orientation
        // stays.
        if (xDirection.x != 0.0f || xDirection.y != 0.0f || xDirection.z != 0.0f)
        {
            xDirection.Normalise();
            Kelto_Matrix_3x3::FromDirection(Orientation, xDirection);
        }
        if (T->Flags & TRACK_FLAG_ROLL)
        {
            Kelto_Matrix_3x3 xTrackOrientation;
            T->GetOrientationAtTime(fTimer, xTrackOrientation, nullptr);
            Kelto_Euler_3 xRoll;
            xRoll.FromMatrix(xTrackOrientation);
            // Only the track's z angle is kept; aiming at the target already settled the other
            // two.
            xRoll.x = xRoll.y = 0.0f;
            Kelto_Matrix_3x3 xRollMatrix;
            xRoll.ToMatrix(xRollMatrix);
            Orientation = Orientation * xRollMatrix;
        }
    }
    else if (!DrivenByAttachment)
        T->GetOrientationAtTime(Time, Orientation, N);

    if (FollowedAnimation)
    {
        FollowTime += fTimer - FollowTimer;
        FollowTimer = fTimer;
        const f32 fLength = FollowedAnimation->GetLength();
        // With length 2, a time of 5 becomes 3 and then 1. A length of 0 would never leave the
        // loop.
        if (fLength != 0.0f && (FollowFlags & FOLLOW_FLAG_LOOP))
            while (FollowTime > fLength)
                FollowTime -= fLength;
        // Without the loop flag the fraction stays at 1 once the animation is over, which holds
        // its last frame.
        const f32 t = std::clamp(FollowTime / (fLength != 0.0f ? fLength : 1.0f), 0.0f, 1.0f);
        Kelto_Vector_3 p(0.0f, 0.0f, 0.0f);
        Kelto_Quat q(0.0f, 0.0f, 0.0f, 1.0f);
        if (FollowedAnimation->SampleBone(0, t, &p, &q, nullptr))
        {
            // The bone offset is turned by the orientation before the bone's own rotation is
            // added, so the order of these steps matters.
            Position += Orientation * p;
            Kelto_Matrix_3x3 xRotation;
            q.ToMatrix(xRotation);
            Orientation = Orientation * xRotation;
        }
    }

    const f32 fSpeed = T->GetSpeedAtTime(Time);
    if (Time > ShakeBlendEnd)
        CurrentShake.Apply(Time, fSpeed, Orientation);
    else if (Time <= ShakeBlendStart)
        PreviousShake.Apply(Time, fSpeed, Orientation);
    else
    {
        const f32 fDuration = ShakeBlendEnd - ShakeBlendStart;
        KELTO_ASSERT(fDuration > 0.f, "This should be impossible - should go into one of the clauses above");
        Kelto_Cutscene_CameraShake xBlend;
        xBlend.Lerp(PreviousShake, CurrentShake, std::clamp((Time - ShakeBlendStart) / fDuration, 0.0f, 1.0f));
        xBlend.Apply(Time, fSpeed, Orientation);
    }

    if (CameraFlags & CAMERA_FLAG_LOOK_AROUND)
    {
        // Limits are in degrees, the offset in radians: a limit of 90 allows about 1.57 either
        // way. They must not be negative, as std::clamp needs its lower bound not above the upper.
        const f32 fX = XLimit * DEGREES_TO_RADIANS;
        const f32 fY = YLimit * DEGREES_TO_RADIANS;
        s_xLookAroundOffset.x = std::clamp(s_xLookAroundOffset.x, -fX, fX);
        s_xLookAroundOffset.y = std::clamp(s_xLookAroundOffset.y, -fY, fY);
        s_xLookAroundOffset.z = 0.0f;
        Kelto_Matrix_3x3 xOffset;
        s_xLookAroundOffset.ToMatrix(xOffset);
        Orientation = Orientation * xOffset;
    }
}

void Kelto_ClientCutscene_Actor_Camera::Update(f32 fFrameTime)
{
    Kelto_Cutscene_Actor_Camera::Update(fFrameTime);
    // Other cameras still update, so a cut to one finds it in place.
    if (!Kelto_Cutscene::IsLetterboxSuppressed() && Cutscene && Cutscene->CameraActor == this)
        ApplyToCamera();
}

void Kelto_Cutscene_Actor_Camera::ApplyToCamera()
{
    if (!Cutscene || !Cutscene->DrivingCamera || !Kelto_Cutscene::IsCameraCutscenePlaying())
        return;
    Kelto_Cutscene_Hooks& rxHooks = Kelto_Cutscene_Hooks::Get();
    Kelto_Vector_3 xView;
    Kelto_Matrix_3x3 xOrientation;
    GetViewPosition(xView);
    GetOrientation(xOrientation);
    f32 fFOV = CurrentFOV;
    // A time of 0 means a cut and also avoids the division. With 2 seconds of blend, timer 0.5
    // feeds 0.25 to the curve.
    if (BlendInTime != 0.0f)
    {
        const f32 w = Kelto_Interpolator::ApplyCurve(std::clamp(Cutscene->Timer / BlendInTime, 0.0f, 1.0f),
                                                     Kelto_Interpolator::CURVE_SMOOTH);
        xView = Kelto_Interpolator::Lerp(StartPosition, xView, w);
        xOrientation = Kelto_Interpolator::Slerp(StartOrientation, xOrientation, w);
        fFOV = StartFOV + (CurrentFOV - StartFOV) * w;
    }
    if (Cutscene->WantsLetterbox())
    {
        f32 fWidth = 1.0f;
        f32 fHeight = 1.0f;
        Kelto_Cutscene_System::ComputeBarScale(rxHooks.GetAspectRatio(), CUTSCENE_ASPECT, fWidth, fHeight);
        // Widens the view so that the part between the bars keeps the full field of view: 0.8 with
        // a height of 0.75 gives 2 * atan(0.423 / 0.75), about 1.03.
        if (fHeight > 0.0f && fHeight < 1.0f)
            fFOV = 2.0f * std::atan2(std::tan(fFOV / 2.0f), fHeight);
    }
    rxHooks.SetCameraView(xView, xOrientation, fFOV);
    Cutscene->SetCameraClipOverride((CameraFlags & CAMERA_FLAG_NEAR_PLANE) ? NearPlane : -1.0f,
                                    (CameraFlags & CAMERA_FLAG_FAR_PLANE) ? FarPlane : -1.0f);
}
