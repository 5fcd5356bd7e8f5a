/*
 * Declares events that combine values loaded from a record with the small state needed while they
 * run. Instant kinds do their work in Fire; layers, field of view, alpha and player camera limits
 * also override UpdateFired to follow the timer. The target actor, type and trigger times live in
 * the base class, and closely related kinds share one class and branch on the type. Field defaults
 * hold until SetFromRecord overwrites them.
 */
#ifndef KELTO_CUTSCENE_EVENT_ACTOR_H
#define KELTO_CUTSCENE_EVENT_ACTOR_H

// The cutscene event kinds that act on one actor of the cutscene, the event's target: playing
// animations and layers on hierarchy actors, switching attachments, hiding and showing, fading
// the alpha along a curve, texture animation, facial animation and skin elements, and driving
// camera actors (field of view, the current camera, the look-at target, the shake and the
// look-around limits). Without a target every kind here is inert beyond its firing step.

#include <vector>

#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/cutscene/kelto_cutscene_camera_shake.h"
#include "kelto/independent/cutscene/kelto_cutscene_event.h"

class Kelto_Cutscene_Actor_Hierarchy;
class Kelto_Cutscene_Actor_Camera;

// Plays one animation on the target. It is also the base of the layer event, which reuses its
// record values, flags and preloading but fires in its own way.
class Kelto_Cutscene_Event_Animation : public Kelto_Cutscene_Event
{
public:
    // Bits of m_uAnimationFlags as the record stores them. They differ from the flags the actor
    // takes, so they must go through ComputeAnimationFlags and never be passed on as they are.
    enum : u32
    {
        ANIM_FLAG_LOOP = 0x1,
        ANIM_FLAG_BLEND_IN = 0x2,
        ANIM_FLAG_4 = 0x4,
        // Read by the layer event only; a plain animation event ignores it.
        ANIM_FLAG_FADE_OUT = 0x20,
        ANIM_FLAG_40 = 0x40,
        ANIM_FLAG_400 = 0x400,
        ANIM_FLAG_SPEED_NOT_FROM_TRACK = 0x10000000,
        ANIM_FLAG_IGNORE_ROOT_MOTION = 0x40000000,
        ANIM_FLAG_RANGE = 0x80000000,
    };

    explicit Kelto_Cutscene_Event_Animation(Kelto_Cutscene* pxCutscene, s32 iType = KCET_Animation)
        : Kelto_Cutscene_Event(iType, pxCutscene)
    {
    }
    void Unload(Kelto_Cutscene* pxCutscene) override;
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void Preload() override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;
    // The flags handed to the actor.
    u32 ComputeAnimationFlags() const;

    // Position in the name tables of the cutscene's record, or -1 for none.
    s32 m_iAnimationIndex = -1;
    u32 m_uAnimationFlags = 1;
    // Takes effect only with the blend-in flag or, for layers, the fade-out flag.
    f32 m_fBlendTime = 0.2f;
    f32 m_fTimeOffset = 0.0f;
    // Start and end are used only when ANIM_FLAG_RANGE is set; otherwise the animation is played
    // by index alone.
    f32 m_fRangeStart = 0.0f;
    f32 m_fRangeEnd = 0.0f;
};

// Plays an animation as a weighted layer. With a duration, the event follows the layer and ends
// it; without one, it lets go as soon as the layer has started.
class Kelto_Cutscene_Event_AnimationLayer : public Kelto_Cutscene_Event_Animation
{
public:
    explicit Kelto_Cutscene_Event_AnimationLayer(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event_Animation(pxCutscene, KCET_AnimationLayer)
    {
    }
    void Reset() override;
    void Stop() override;
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    f32 m_fWeight = 1.0f;
    f32 m_fDuration = 0.0f;
    // Zero means that the event follows no layer. It is nonzero only between firing a layer with a
    // duration and its fade, stop or reset.
    u32 m_uLayerHandle = 0;
};

// Blends the field of view of one camera actor or, when the target name is empty, of all the
// cutscene's camera actors. It is thus the kind here that can act without a target.
class Kelto_Cutscene_Event_FOV : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_FOV(Kelto_Cutscene* pxCutscene);
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    f32 m_fDuration = 0.0f;
    f32 m_fTargetFOV;
    // Taken afresh at each firing; it has no meaning before the first one.
    f32 m_fStartFOV = 0.0f;
    // Set when the target value has been reached, after which UpdateFired writes nothing until the
    // next firing.
    bool m_bDone = false;
};

// Kinds 6 (attach), 7 (detach) and 11 (detach and attach again).
class Kelto_Cutscene_Event_Attachment : public Kelto_Cutscene_Event
{
public:
    Kelto_Cutscene_Event_Attachment(s32 iType, Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(iType, pxCutscene) {}
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    u32 m_uAttachmentID = 0;
};

// One step of an attachment control event. It is filled from a pair by position, so the ID must
// stay the first field and the action the second.
struct Kelto_Cutscene_Event_AttachmentControl_Attachment
{
    enum : u32
    {
        NONE = 0,
        ACTIVATE = 1,
        DEACTIVATE = 2,
        RESTART = 3,
    };
    u32 m_uAttachmentID = 0;
    u32 m_uType = NONE;
};

// Runs a list of attachment steps on one actor in a single firing, where the plain attachment
// event handles one ID.
class Kelto_Cutscene_Event_AttachmentControl : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_AttachmentControl(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_AttachmentControl, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    std::vector<Kelto_Cutscene_Event_AttachmentControl_Attachment> m_axAttachments;
};

// Hides the target, or shows it when built with another type; the derived unhide class adds
// nothing but that type.
class Kelto_Cutscene_Event_Hide : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_Hide(Kelto_Cutscene* pxCutscene, s32 iType = KCET_Hide)
        : Kelto_Cutscene_Event(iType, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
};

class Kelto_Cutscene_Event_Unhide : public Kelto_Cutscene_Event_Hide
{
public:
    explicit Kelto_Cutscene_Event_Unhide(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event_Hide(pxCutscene, KCET_Unhide) {}
};

class Kelto_Cutscene_Event_TextureAnimation : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_TextureAnimation(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_TextureAnimation, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    s32 m_iFrame = 0;
    f32 m_fValue = 1.0f;
    u32 m_uWhich = 0;
};

class Kelto_Cutscene_Event_SetCamera : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_SetCamera(Kelto_Cutscene* pxCutscene) : Kelto_Cutscene_Event(KCET_SetCamera, pxCutscene) {}
    void Fire(Kelto_Cutscene* pxCutscene) override;
};

class Kelto_Cutscene_Event_CameraTarget : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_CameraTarget(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_CameraTarget, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    // Name given to the camera's SetTarget; when empty, null is given instead.
    Kelto_String m_xLookAtName;
};

class Kelto_Cutscene_Event_ChangeCameraShake : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_ChangeCameraShake(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_ChangeCameraShake, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    Kelto_Cutscene_CameraShake m_xShake;
    f32 m_fBlendDuration = 0.0f;
};

// Drives the target's alpha from a curve: over m_fDuration when it is positive, or once with the
// curve's average when it is 0.
class Kelto_Cutscene_Event_SetAlpha : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_SetAlpha(Kelto_Cutscene* pxCutscene);
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    // Read from 0 to 1 as a fraction of the duration, not in seconds, so changing the duration
    // stretches the fade without altering the curve.
    Kelto_Graph<float> m_xAlphaCurve;
    f32 m_fDuration = 0.0f;
};

// Moves a camera's two limits to new values and keeps writing them once there, so a later change
// made elsewhere does not last while this event is updated.
class Kelto_Cutscene_Event_ChangePlayerCameraControl : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_ChangePlayerCameraControl(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_ChangePlayerCameraControl, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void UpdateFired(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    f32 m_fXLimit = 0.0f;
    f32 m_fYLimit = 0.0f;
    f32 m_fBlendTime = 0.0f;
    // The camera's limits at the time of firing, stored only when there is a blend time and read
    // only during the blend.
    f32 m_fSavedXLimit = 0.0f;
    f32 m_fSavedYLimit = 0.0f;

private:
    Kelto_Cutscene_Actor_Camera* CameraTarget(const char* szMessage) const;
};

class Kelto_Cutscene_Event_FacialAnimation : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_FacialAnimation(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_FacialAnimation, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    u32 m_uFacialAnimationID = 0;
    // Bit 0 is the only one the event looks at.
    u32 m_uOptions = 0;
};

class Kelto_Cutscene_Event_SkinElementVisibility : public Kelto_Cutscene_Event
{
public:
    explicit Kelto_Cutscene_Event_SkinElementVisibility(Kelto_Cutscene* pxCutscene)
        : Kelto_Cutscene_Event(KCET_SkinElementVisibility, pxCutscene)
    {
    }
    void Fire(Kelto_Cutscene* pxCutscene) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    std::vector<u32> m_auEnable;
    // Applied after m_auEnable, so this list wins for an element named in both.
    std::vector<u32> m_auDisable;
};

#endif
