#ifndef KELTO_MOVEDATA_ANIMATION_H
#define KELTO_MOVEDATA_ANIMATION_H

// The animation tracks of a move: one hierarchy animation played through a
// controller of the owner's animation, or a game-scene animation template that
// starts a new controller each time its timeline enters the next entry. Both
// answer the root motion the move turns into the object's motion.

#include "kelto/independent/entity/physicalobject/moves/kelto_moveanimation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata.h"

class Kelto_ClientEntity_PhysicalObject;

class Kelto_MoveData_Animation : public Kelto_MoveData
{
public:
    // Bits of m_uFlags.
    enum : u32
    {
        FLAG_ANIMATED_TWEEN = 0x01,
        FLAG_RUN_UNTIL_FINISHED = 0x02,
        FLAG_KEEP_CONTROLLER = 0x04,
        FLAG_NO_FLAGS_1400000 = 0x08,
        FLAG_NO_FLAGS_1800000 = 0x10,
    };
    // Controller flag values the tracks set; their meaning is the animation core's.
    enum : u32
    {
        CONTROLLER_FLAG_PLAYING = 0x1,
        CONTROLLER_FLAG_END_ON_FINISH = 0x2,
        CONTROLLER_FLAG_TWEEN_OUT = 0x8,
        CONTROLLER_FLAG_LOOPED = 0x10000,
        CONTROLLER_FLAG_BACKWARDS = 0x20000,
        CONTROLLER_FLAG_MIRRORED = 0x40000,
        CONTROLLER_FLAGS_1400000 = 0x1400000,
        CONTROLLER_FLAGS_1800000 = 0x1800000,
    };

    Kelto_MoveData_Animation(u32 uAnimHash, u32 uControllerFlags, s32 iPriority, u32 uControllerGroupHash);
    ~Kelto_MoveData_Animation() override;

    void Reset() override;
    virtual bool Start(bool bLoop, Kelto_MoveAnimation* pxAnimation);
    virtual bool Update(f32 fFrameTime);
    virtual void Stop() { SetState(STATE_FINISHED); }
    virtual void End();
    virtual bool GetRootTransform(f32 fTime, Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation);
    virtual bool GetRootVelocity(f32 fTime, Kelto_AVector3& rxVelocity);
    virtual bool GetRootAngularVelocity(f32 fTime, Kelto_AVector3& rxAxis, f32& rfRate);
    virtual u32 GetControllerHash() const { return m_uControllerHash; }
    // True when the owner's animation still holds the track's controller.
    virtual bool HasController();
    virtual f32 GetLength();
    // Whether the owner's animation knows the hierarchy animation.
    virtual bool HasHierarchyAnim();
    virtual void SetAnimHash(u32 uAnimHash) { m_uAnimHash = uAnimHash; }
    virtual bool HasAnimHash() const { return m_uAnimHash != 0; }
    virtual f32 GetParametricTime();
    virtual void RefreshTweenDurations();

    // The controller's flag word, 0 without a controller.
    u32 GetControllerFlags();
    u32 GetAnimHash() const { return m_uAnimHash; }
    Kelto_MoveAnimation* GetAnimation() const { return m_pxAnimation; }

    u32 m_uAnimHash;
    u32 m_uControllerFlags;
    s32 m_iPriority;
    u32 m_uControllerGroupHash;
    f32 m_fTweenInDuration;
    f32 m_fTweenOutDuration;
    f32 m_fStartTime;
    f32 m_fEndTime;
    // Positive: the next Start plays the animation over this many seconds (and sets it back to -1).
    f32 m_fDuration;
    u32 m_uFlags;

    // The game-scene services of the process (templates, sequence handlers, faces); null: none.
    static void SetGameScene(Kelto_MoveGameScene* pxGameScene);
    static Kelto_MoveGameScene* GetGameScene();

protected:
    const char* GetParentMoveName() const;
    u32 GetParentMoveHash() const;
    // Starts the face animation of m_uAnimHash on the owner's face.
    void StartFaceAnimation();

    Kelto_MoveAnimation* m_pxAnimation;
    u32 m_uControllerHash;
};

// Plays a game-scene animation template: a timed sequence of entries.
class Kelto_MoveData_GS2AnimationTemplate : public Kelto_MoveData_Animation
{
public:
    Kelto_MoveData_GS2AnimationTemplate(Kelto_ClientEntity_PhysicalObject* pxOwner, u32 uTemplateID, s32 iPriority,
                                        u32 uControllerGroupHash);

    void Reset() override;
    bool Start(bool bLoop, Kelto_MoveAnimation* pxAnimation) override;
    bool Update(f32 fFrameTime) override;
    void End() override;
    bool GetRootTransform(f32 fTime, Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation) override;
    bool GetRootVelocity(f32 fTime, Kelto_AVector3& rxVelocity) override;
    bool GetRootAngularVelocity(f32 fTime, Kelto_AVector3& rxAxis, f32& rfRate) override;
    f32 GetLength() override { return m_fTemplateDuration; }
    void SetAnimHash(u32 uAnimHash) override;
    f32 GetParametricTime() override;

    bool HasTemplate() const { return m_pxAnimTemplate != nullptr; }
    const Kelto_MoveAnimTemplate_Entry* GetCurrentEntry() const { return m_pxCurrentEntry; }
    // The current entry's blend-out time, 0 without an entry or with blend type 0.
    f32 GetCurrentBlendOut() const;

    // Seconds since the template started; may be preset before Start to join it part-way.
    f32 m_fTimer;

private:
    bool StartEntry(const Kelto_MoveAnimTemplate_Entry& xEntry, f32 fOffset);

    Kelto_ClientEntity_PhysicalObject* m_pxOwner;
    Kelto_MoveAnimTemplate* m_pxAnimTemplate;
    Kelto_MoveAnimTemplate_MetaTags m_xMetaTags;
    const Kelto_MoveAnimTemplate_Entry* m_pxCurrentEntry;
    f32 m_fTemplateDuration;
};

// The parametric time an entry starts at, from its offset in lengths of its animation:
// whole lengths are dropped, so 2.5 gives 0.5 and 2.0 gives 1.0. The offset comes from a
// peer's start request: a negative or non-finite one counts as 0, and a huge one is reduced
// in one step rather than a length at a time.
f32 Kelto_MoveData_WrapEntryOffset(f32 fLengths);

#endif
