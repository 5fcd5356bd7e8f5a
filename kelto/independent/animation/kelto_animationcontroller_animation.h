/*
 * Declares the controller that turns a single animation into poses and root movement for its
 * parent group. Play, Pause and Finish all go through ChangeState, and Update is the step that
 * acts on the request. The pose, bounds and delta overrides are the output side that the
 * surrounding controller tree calls through the base class. Current state, requested state and
 * status bits share m_uState, while the playback options sit in the flags returned by GetFlags, so
 * the two words must not be mixed up.
 */
#ifndef KELTO_ANIMATIONCONTROLLER_ANIMATION_H
#define KELTO_ANIMATIONCONTROLLER_ANIMATION_H

// Plays one hierarchy animation for an animation instance: a play state and a normalised play
// position advanced by the frame step, bones sampled at that position into the parent group's
// pose, root motion, the event bits the position passed and the sound markers it crossed.
// State changes are requests: each takes effect at the next Update.

#include <vector>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"

// These bits are tested against GetFlags(), the same word that holds the base controller's
// KAC_FLAG_ bits, so a new value must not overlap either set. Some also equal STATE_ bits: 0x10000
// is looped here but STATE_TARGET_ACTIVE in m_uState. Testing the wrong word compiles and gives a
// wrong answer.
static const u32 KACA_FLAG_LOOPED = 0x10000;
static const u32 KACA_FLAG_REVERSED = 0x20000;
static const u32 KACA_FLAG_MIRRORED = 0x40000;
static const u32 KACA_FLAG_ROOT_POSITION_FULL_WEIGHT = 0x100000;
static const u32 KACA_FLAG_ROOT_ROTATION_FULL_WEIGHT = 0x200000;
static const u32 KACA_FLAG_ROOT_VELOCITY = 0x400000;
static const u32 KACA_FLAG_ROOT_ANGULAR_VELOCITY = 0x800000;
static const u32 KACA_FLAG_ROOT_TRANSFORM = 0x1000000;
// The full weight bits are separate from the bits that enable a root delta. MayGiveRootDeltas does
// not look at them, so setting this one without KACA_FLAG_ROOT_VELOCITY leaves that test false.
static const u32 KACA_FLAG_ROOT_VELOCITY_FULL_WEIGHT = 0x2000000;
static const u32 KACA_FLAG_ROOT_ANGULAR_VELOCITY_FULL_WEIGHT = 0x4000000;
static const u32 KACA_FLAG_ROOT_TRANSFORM_FULL_WEIGHT = 0x8000000;
static const u32 KACA_FLAG_ROOT_VELOCITY_IN_ROOT_SPACE = 0x10000000;

class Kelto_AnimationController_Animation : public Kelto_AnimationController
{
public:
    // These values are stored in two 8-bit fields of m_uState, current in bits 0 to 7 and
    // requested in bits 8 to 15, so a new state must fit in 0 to 255. A zeroed word reads as
    // INVALID in both fields.
    enum State : u32
    {
        INVALID = 0,
        PAUSED = 1,
        PLAYING = 2,
        FINISHED = 3,
    };
    // Status bits start at bit 16, above both state fields, so replacing a requested state leaves
    // them alone.
    static constexpr u32 STATE_TARGET_ACTIVE = 1u << 16;
    static constexpr u32 STATE_DELTA = 1u << 17;
    static constexpr u32 STATE_FINISHED_FOR_DESTRUCTION = 1u << 18;
    static constexpr u32 STATE_READY_FOR_DESTRUCTION = 1u << 19;
    static constexpr u32 STATE_SOUND_MARKERS = 1u << 20;

    Kelto_AnimationController_Animation(u32 uHashID, u32 uFlags, u32 uPriority, u32 uAnimHashID);
    ~Kelto_AnimationController_Animation() override;

    // The constructor receives only the animation's hash; this separate step is the one that can
    // return a result.
    bool Initialise();
    bool ChangeState(u32 uState);
    bool Play() { return ChangeState(PLAYING); }
    bool Pause() { return ChangeState(PAUSED); }
    bool Finish() { return ChangeState(FINISHED); }

    void SetParametricTime(f32 fTime, bool bKeepPrevious);
    void SetTargetTimer(f32 fTime);
    void SetStartTime(f32 fTime);
    void SetEndTime(f32 fTime);
    void SetDuration(f32 fSeconds);
    void SetSpeed(const Kelto_Hierarchy* pxSkin, f32 fSpeed);
    void SetDelay(f32 fSeconds);
    void SetDelta();
    void SetSkinRemap(const Kelto_Hierarchy* pxSkin);

    f32 GetParametricTimer() const { return m_fParametricTimer; }
    f32 GetSampleTime() const { return m_fSampleTime; }
    f32 GetPreviousSampleTime() const { return m_fPreviousSampleTime; }
    f32 GetDuration() const { return m_fDuration; }
    f32 GetRate() const { return m_fRate; }
    f32 GetDelay() const { return m_fDelay; }
    f32 GetStartTime() const { return m_fStartTime; }
    f32 GetEndTime() const { return m_fEndTime; }
    f32 GetTargetTimer() const { return m_fTargetTimer; }
    u32 GetAnimHashID() const { return m_uAnimHashID; }
    const Kelto_HierarchyAnim* GetHierarchyAnim() const { return m_pxAnimation; }
    u32 GetStateWord() const { return m_uState; }
    u32 GetCurrentState() const { return m_uState & 0xFFu; }
    // Example: in the word 0x0201 the current state is 1, PAUSED, and the requested state is 2,
    // PLAYING.
    u32 GetRequestedState() const { return (m_uState >> 8) & 0xFFu; }
    // Looks at the current field only, so straight after Play() this can still be false until
    // Update has run.
    bool IsPlaying() const { return GetCurrentState() == PLAYING; }
    bool IsPaused() const { return GetCurrentState() == PAUSED; }
    // Reads the requested field, unlike IsFinished, which reads the current one. A finish that has
    // been asked for but not yet carried out shows here first.
    bool IsFinishing() const { return GetRequestedState() == FINISHED; }
    bool IsLooped() const { return (GetFlags() & KACA_FLAG_LOOPED) != 0; }
    bool IsReversed() const { return (GetFlags() & KACA_FLAG_REVERSED) != 0; }
    bool IsMirrored() const { return (GetFlags() & KACA_FLAG_MIRRORED) != 0; }
    void SetSoundMarkersEnabled(bool bOn);

    bool GetRootPosition(Kelto_Vector_3& rxPosition) const;
    bool GetRootTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation) const;
    bool GetRootVelocity(Kelto_Vector_3& rxVelocity) const;
    bool GetRootAngularVelocity(Kelto_Vector_3& rxAxis, f32& rfAngle) const;
    bool FindEventRangeStart(u32 uEventBits, f32& rfTime) const;
    bool FindEventRangeEnd(u32 uEventBits, f32& rfTime) const;
    void PlaySoundMarkers();
    bool GetBounds(const Kelto_Hierarchy& xSkin, const Kelto_Hierarchy_Tween& xPose, Kelto_Bounding_Box& rxBox) const;

    void ReportSoundMarkers() override { PlaySoundMarkers(); }
    bool IsPlayingAnimation(u32 uAnimHashID) const override;
    u32 GetEventFlags() const override;
    u32 ApplyBones(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone, u32 uFillLastBone, f32 fWeight,
                   bool bAdditive, Kelto_AnimationController_Group* pxParentGroup) override;
    u32 EncloseBounds(Kelto_Bounding_Box& rxBox) override;
    bool MayGiveRootDeltas() const override
    {
        // One enabled delta kind is enough. This looks at flags alone, so true means deltas are
        // possible, not that the animation holds any root movement.
        return (GetFlags() & (KACA_FLAG_ROOT_VELOCITY | KACA_FLAG_ROOT_ANGULAR_VELOCITY | KACA_FLAG_ROOT_TRANSFORM)) != 0;
    }
    u32 ApplyDeltas(const Kelto_Hierarchy& xSkin, f32 fWeight, bool bAdditive, bool bSpherical,
                    Kelto_AnimationController_Group* pxParentGroup) override;
    bool HandleMessage(u32 uMessage, void* pParameter) override;
    void Update(f32 fTimeStep, bool bForce) override;
    bool IsDelta() const override { return (m_uState & STATE_DELTA) != 0; }
    // Tests a base controller flag, not one of the KACA_ bits above.
    bool KeepsOverriddenSiblings() const override { return (GetFlags() & KAC_FLAG_KEEP_OVERRIDDEN_SIBLINGS) != 0; }
    bool IsFinished() const override { return GetCurrentState() == FINISHED; }
    // Depends on its own status bit, not on the FINISHED state, so IsFinished() being true does
    // not by itself make this true.
    bool IsReadyForDestruction() const override { return (m_uState & STATE_READY_FOR_DESTRUCTION) != 0; }
    f32 GetRemainingTime() const override { return m_fRemainingTime; }
    Kelto_AnimationController* CloneInto(Kelto_Animation& rxAnimation) const override;
    void DebugPrint(u32& ruLine, u32& ruIndent, f32& rfWeight, const Kelto_AnimationController_Group* pxParent,
                    const char* szLogFile) const override;

protected:
    // For the kinds that bring their own animation.
    void SetHierarchyAnim(const Kelto_HierarchyAnim* pxAnimation);

private:
    // The old request must be cleared before the new one is merged in. Without that, asking for
    // PAUSED (1) over a pending PLAYING (2) would combine to 3, which is FINISHED. Example:
    // 0x110001 with a request for PLAYING becomes 0x110201, with the current state and the status
    // bits unchanged.
    void SetRequestedState(u32 uState) { m_uState = (m_uState & ~0xFF00u) | ((uState & 0xFFu) << 8); }
    void UpdateSampleTimes(bool bKeepPrevious);
    // Steps 2.3 and 2.4 of an update: the wrap at the end of the range and the stop at the
    // target. False when an unlooped range without a target ran out.
    bool WrapAndStopAtTarget(f32 fTargetBefore, bool& rbReachedTarget);
    bool SampleBone(const Kelto_Hierarchy& xSkin, u32 uBone, Kelto_Hierarchy_Tween_Bone& rxEntry);
    // A sampled track made the bone's pose entry: scaled to the skin, laid on its rest pose,
    // mirrored.
    void FinishSample(const Kelto_Hierarchy& xSkin, u32 uBone, s32 iAnimBone, const Kelto_Hierarchy_RestPose& xRest,
                      Kelto_Hierarchy_Tween_Bone& rxEntry) const;
    // True when bones uFirstBone .. uLastBone are their own tracks, each with a rest pose and a
    // cache, so that they can be sampled together.
    bool CanSampleInOnePass(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone) const;
    f32 WrappedSampleTime() const;
    const Kelto_Hierarchy* GetOwnerSkin() const;

    u32 m_uAnimHashID;
    // Pointer to const: playback reads the animation through it, and the changing state stays in
    // this object's own members.
    const Kelto_HierarchyAnim* m_pxAnimation;
    f32 m_fDuration;
    f32 m_fRate;
    f32 m_fDelay;
    f32 m_fStartTime;
    f32 m_fEndTime;
    f32 m_fParametricTimer;
    f32 m_fTargetTimer;
    f32 m_fSampleTime;
    f32 m_fPreviousSampleTime;
    f32 m_fRemainingTime;
    // Held by value, so each controller has its own list of caches even when several play the same
    // animation.
    std::vector<Kelto_HierarchyAnim_BoneCache> m_axBoneCache;
    const Kelto_Animation_System::BoneMap* m_pxBoneRemap;
    // Bits 0 to 7 current state, bits 8 to 15 requested state, bits 16 to 20 the STATE_ bits. Mask
    // before comparing with a State value, because the whole word rarely equals one.
    u32 m_uState;
};

#endif
