#ifndef KELTO_MOVEANIMATION_H
#define KELTO_MOVEANIMATION_H

// What moves ask of an object's animation and of the game-scene animation
// templates: controllers played on the owner's animation, the root motion of
// hierarchy animations and templates, and the owner's game-scene sequence
// handler. The animation core and the game-scene sequences sit behind these
// two interfaces; an owner without them plays no animation in its moves.

#include "kelto/independent/core/maths/kelto_quat.h"

class Kelto_AnimationBlend;
class Kelto_ClientEntity_PhysicalObject;

// How a new controller's weight comes in and goes out.
struct Kelto_MoveAnimation_Blend
{
    enum Type : u32
    {
        TYPE_TWEEN_OUT = 0,     // full weight at once; fades over the tween-out once the controller finished
        TYPE_TWEEN = 1,         // plain tween in and out
        TYPE_ANIMATED_TWEEN = 2, // tween whose fade-out starts before the animation's end
        TYPE_SECONDARY_TWEEN = 3, // tween scaled by a weight factor
        TYPE_WEIGHT = 4,        // a fixed weight (fStartWeight) that its owner sets
    };
    // Blend flag bit 22 of a tween: the controller it blends to plays once the tween is fully in.
    static const u32 uFLAG_PLAY_NEXT_ON_TWEENED_IN = 0x400000;

    u32 uType = TYPE_TWEEN_OUT;
    f32 fTweenIn = 0.0f;
    f32 fTweenOut = 0.0f;
    u32 uFlags = 0;
    // A synchronised tween holds its controller at the play position of the sibling before it.
    bool bSynchronise = false;
    // The game's own blend for this description, when it has one (its group tweens); the
    // animation takes the blend made.
    Kelto_AnimationBlend* (*pfnMakeBlend)(const Kelto_MoveAnimation_Blend& xBlend) = nullptr;
    // The weight the blend starts at: 1 starts at full weight, 0 tweens in.
    f32 fStartWeight = 0.0f;
    u32 uInCurve = 0;
    u32 uOutCurve = 0;
    f32 fWeightFactor = 1.0f;
};

// The owner's animation (its controllers by hash ID, its hierarchy animations by
// animation hash). Kelto_MoveAnimation_AnimationInstance plays these on an animation instance's
// controllers and blends; tests double it.
class Kelto_MoveAnimation
{
public:
    virtual ~Kelto_MoveAnimation() {}

    virtual bool HasControllerGroup(u32 uGroupHash) = 0;
    // A new playing controller's hash ID, 0 when none could be made; a group of 0 is the root group.
    virtual u32 AddController(u32 uFlags, s32 iPriority, u32 uAnimHash, const Kelto_MoveAnimation_Blend& xBlend,
                              u32 uGroupHash) = 0;
    virtual bool HasController(u32 uController) = 0;
    virtual bool ControllerHasHierarchyAnim(u32 uController) = 0;
    virtual void DestroyController(u32 uController) = 0;
    virtual u32 GetControllerFlags(u32 uController) = 0;
    virtual void SetControllerFlags(u32 uController, u32 uFlags) = 0;
    virtual bool IsControllerFinished(u32 uController) = 0;
    virtual void SetControllerFinished(u32 uController) = 0;
    virtual void SetControllerDuration(u32 uController, f32 fSeconds) = 0;
    virtual void SetControllerRange(u32 uController, f32 fStart, f32 fEnd) = 0;
    virtual void PlayController(u32 uController) = 0;
    virtual f32 GetControllerParametricTime(u32 uController) = 0;
    virtual void SetControllerParametricTime(u32 uController, f32 fTime) = 0;
    // False when the controller has no blend; else its effective weight.
    virtual bool GetControllerBlendWeight(u32 uController, f32& rfWeight) = 0;
    // Replaces the blend by a tween-out of that length that starts fading from the weight at once.
    virtual void StartControllerTweenOut(u32 uController, f32 fSeconds, f32 fWeight) = 0;
    // Sets the tween durations when the controller's blend is a tween.
    virtual void RefreshControllerTween(u32 uController, f32 fTweenIn, f32 fTweenOut) = 0;
    // The controller this one blends from, 0 when none.
    virtual u32 GetBlendedFromController(u32 uController) = 0;
    // The event (tag) bits of the controller's animation at its current time; 0 without it.
    virtual u32 GetControllerActiveTags(u32 uController) = 0;
    // The controller's duration in seconds; 0 without it.
    virtual f32 GetControllerDuration(u32 uController) = 0;
    // The seconds the controller still plays; 0 without it.
    virtual f32 GetControllerRemainingTime(u32 uController) = 0;
    // Makes the controller play on to that parametric time and finish there.
    virtual void SetControllerTargetTimer(u32 uController, f32 fTime) = 0;
    // The tween-out of the controller's blend; false when the blend is no tween with an out phase.
    virtual bool GetControllerTweenOut(u32 uController, f32& rfSeconds) = 0;
    // Sets the weight of the controller's blend.
    virtual void SetControllerBlendWeight(u32 uController, f32 fWeight) = 0;
    // The group the controller hangs in; 0 for the root group or without the controller.
    virtual u32 GetControllerGroup(u32 uController) = 0;

    // A new controller group under the parent (0: the root group); its hash ID (the flags may make it
    // unique), 0 when none could be made.
    // The name must outlive the group (a literal).
    virtual u32 AddControllerGroup(u32 uGroupHash, u32 uFlags, s32 iPriority, const Kelto_MoveAnimation_Blend& xBlend,
                                    u32 uParentGroupHash, const char* szName) = 0;
    // Sets the tween durations when the group's blend is a tween.
    virtual void RefreshGroupTween(u32 uGroupHash, f32 fTweenIn, f32 fTweenOut) = 0;

    virtual bool HasHierarchyAnim(u32 uAnimHash) = 0;
    virtual f32 GetHierarchyAnimLength(u32 uAnimHash) = 0;
    // The normalised start and end of the animation's event range holding any of the bits; false
    // without the animation or such a range.
    virtual bool GetHierarchyAnimTagRange(u32 uAnimHash, u32 uTagBits, f32& rfStart, f32& rfEnd) = 0;
    // Whether skin slot 0 holds a skin.
    virtual bool HasSkin() = 0;
    // Root motion of a hierarchy animation at a normalised time, in the owner's skin space
    // scaled by the skin; the answer of the animation.
    virtual bool GetRootTransform(u32 uAnimHash, f32 fTime, Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation) = 0;
    virtual bool GetRootVelocity(u32 uAnimHash, f32 fTime, f32 fLength, Kelto_AVector3& rxVelocity) = 0;
    virtual bool GetRootAngularVelocity(u32 uAnimHash, f32 fTime, f32 fLength, Kelto_AVector3& rxAxis,
                                        f32& rfRate) = 0;
    // The orientation of the root bone at a normalised time; false without the animation.
    virtual bool GetRootBoneOrientation(u32 uAnimHash, f32 fTime, Kelto_Quat& rxOrientation) = 0;
};

// The owner's animation meta tags, which choose each template entry's animation variant.
struct Kelto_MoveAnimTemplate_MetaTags
{
    static const u32 uMAX_TAGS = 16;
    u32 uCount = 0;
    u32 auTags[uMAX_TAGS] = {};
    // Each tag's fall-back mode in the owner's context; 0 requires the tag.
    u32 auModes[uMAX_TAGS] = {};
};

// One entry of a game-scene animation template.
struct Kelto_MoveAnimTemplate_Entry
{
    u32 uBlendType = 0;
    f32 fBlendIn = 0.0f;
    f32 fBlendOut = 0.0f;
    u32 uInCurve = 0;
    u32 uOutCurve = 0;
    f32 fFactorMin = 1.0f;
    f32 fFactorMax = 1.0f;
    bool bLoops = false;
    bool bReversed = false;
    bool bMirrored = false;
};

// A game-scene animation template: a timeline of entries.
class Kelto_MoveAnimTemplate
{
public:
    virtual ~Kelto_MoveAnimTemplate() {}
    virtual f32 GetDuration(const Kelto_MoveAnimTemplate_MetaTags& xTags) = 0;
    // The entry playing at fSeconds and the seconds into it; null past the end.
    virtual const Kelto_MoveAnimTemplate_Entry* GetEntryAt(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags,
                                                           f32& rfOffset) = 0;
    virtual u32 ChooseAnimation(const Kelto_MoveAnimTemplate_Entry& xEntry, const Kelto_MoveAnimTemplate_MetaTags& xTags,
                                u32 uOwnerGuid) = 0;
    virtual bool GetRootTransform(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags,
                                  Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation) = 0;
    virtual bool GetRootVelocity(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags,
                                 Kelto_AVector3& rxVelocity) = 0;
    virtual bool GetRootAngularVelocity(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags& xTags,
                                        Kelto_AVector3& rxAxis, f32& rfRate) = 0;
};

// The game-scene sequences, templates and face animations as moves use them; one for the
// process, installed with Kelto_MoveData_Animation::SetGameScene (the AI framework installs the
// registered templates' one at start-up).
class Kelto_MoveGameScene
{
public:
    virtual ~Kelto_MoveGameScene() {}
    // Null when no template has the ID.
    virtual Kelto_MoveAnimTemplate* FindTemplate(u32 uTemplateID) = 0;
    virtual void GetMetaTags(Kelto_ClientEntity_PhysicalObject& rxOwner, Kelto_MoveAnimTemplate_MetaTags& rxTags) = 0;
    virtual bool HasSequenceHandler(Kelto_ClientEntity_PhysicalObject& rxOwner) = 0;
    // Active and not inside its own animation update.
    virtual bool IsSequenceHandlerFree(Kelto_ClientEntity_PhysicalObject& rxOwner) = 0;
    // The handler's "Gamescene Group" controller group (made when missing); 0 without a handler.
    virtual u32 GetSequenceGroup(Kelto_ClientEntity_PhysicalObject& rxOwner, Kelto_MoveAnimation& rxAnimation) = 0;
    virtual void OnTemplateMoveEnded(Kelto_ClientEntity_PhysicalObject& rxOwner, f32 fBlendOut) = 0;
    // Starts the face animation of that hash on the owner's face when both exist.
    virtual void StartFaceAnimation(u32 uOwnerGuid, u32 uAnimHash) = 0;
};

#endif
