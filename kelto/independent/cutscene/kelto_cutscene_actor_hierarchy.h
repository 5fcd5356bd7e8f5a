#ifndef KELTO_CUTSCENE_ACTOR_HIERARCHY_H
#define KELTO_CUTSCENE_ACTOR_HIERARCHY_H

// The animated model of a cutscene: an animation instance of up to three skins that plays the
// cutscene's animations, follows its tracks (or the animation's root motion while its track
// stands still), plays sound markers, carries an IK solver and a face for facial animation, and
// can push physical objects through a collision proxy made from its main skin's box.

#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"

#include <vector>
class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_Cutscene_Attachment;
class Kelto_Animation_IK_Solver;
class Kelto_CollisionObject;
class Kelto_Quat;

class Kelto_Cutscene_Actor_Hierarchy : public Kelto_Cutscene_Actor
{
public:
    enum : u32
    {
        FLAG_NO_SHADOW = 0x1,
        FLAG_STARTS_HIDDEN = 0x2,
        FLAG_RENDER_4 = 0x4,
        FLAG_HIDDEN = 0x8,
        FLAG_RENDER_20 = 0x20,
    };
    static constexpr s32 ANIMATION_FLAG_SPEED_NOT_FROM_TRACK = 1 << 28;
    static constexpr s32 ANIMATION_FLAG_IGNORE_ROOT_MOTION = 1 << 30;
    static constexpr s32 NUM_SKINS = 3;

    explicit Kelto_Cutscene_Actor_Hierarchy(Kelto_Cutscene* pxCutscene);
    ~Kelto_Cutscene_Actor_Hierarchy() override;

    void Reset() override;
    bool IsHierarchyActor() const override { return true; }
    void SetFromRecord(Kelto_CutsceneActor_Record& rxRecord) override;

    virtual Kelto_Animation* GetAnimation() { return nullptr; }
    virtual void UpdateAnimationTime() {}
    virtual u32 PlayAnimation(u32 uAnimHash, f32 fTime, u32 uFlags, f32 fBlendTime) = 0;
    virtual u32 PlayAnimationByIndex(s32 iIndex, f32 fStartTime, u32 uFlags, f32 fBlendTime, f32 fTimeOffset) = 0;
    virtual u32 PlayPartialAnimation(s32 iIndex, f32 fStartTime, f32 fFrom, f32 fTo, u32 uFlags, f32 fBlendTime,
                                     f32 fTimeOffset) = 0;
    virtual u32 PlayLayeredAnimation(s32 iIndex, f32 fStartTime, u32 uFlags, f32 fWeight, f32 fFadeIn, f32 fFadeOut,
                                     bool bFlag, f32 fTimeOffset) = 0;
    virtual u32 PlayLayeredPartialAnimation(s32 iIndex, f32 fStartTime, f32 fFrom, f32 fTo, u32 uFlags, f32 fWeight,
                                            f32 fFadeIn, f32 fFadeOut, bool bFlag, f32 fTimeOffset) = 0;
    virtual void StopAnimation(u32 uControllerID) = 0;
    virtual void FadeOutAnimation(u32 uControllerID) = 0;
    virtual void SetTextureAnimation(s32 iFrame, f32 fValue, u32 uWhich) = 0;
    virtual void PlayFacialAnimation(u32, f32, bool) {}

    void SetHidden(bool bHidden)
    {
        HierarchyFlags = bHidden ? (HierarchyFlags | FLAG_HIDDEN) : (HierarchyFlags & ~FLAG_HIDDEN);
    }
    bool IsHidden() const { return (HierarchyFlags & FLAG_HIDDEN) != 0; }
    void SetIgnoreRootMotion(bool bIgnore) { IgnoreRootMotion = bIgnore; }
    void SetSpeedFromTrack(bool bSet) { SpeedFromTrack = bSet; }
    // The first skin's name; null when there is none or it is empty.
    const char* GetSkinName() const;
    // The name of the cutscene's list entry (skins or animations); null for none.
    const char* GetSkinNameAt(s32 iSkin) const;
    const char* GetAnimationName(s32 iIndex) const;
    // The first attachment with the ID; null for none.
    Kelto_Cutscene_Attachment* FindAttachment(u32 uID) const;
    // Null out of range.
    Kelto_Cutscene_Attachment* GetAttachment(s32 iIndex) const;
    s32 GetNumberOfAttachments() const { return (s32)Attachments.size(); }
    // Attaches or detaches the first attachment with the ID.
    void SetAttachmentAttached(u32 uID, bool bOn);
    // Takes ownership; sizes the slots when they are too few.
    void SetAttachment(s32 iIndex, Kelto_Cutscene_Attachment* pxAttachment);

    Kelto_CollisionObject* CollisionProxyData = nullptr;
    s32 SkinIDs[NUM_SKINS] = {-1, -1, -1};
    s32 AnimationID = -1;
    s32 AnimationFlags = 0;
    f32 SpareValue = 0.0f;
    u32 HierarchyFlags = 0;
    s32 AttachmentCount = 0;
    // Filled from the attachment chunks' records, in chunk order; a refused chunk leaves its
    // slot empty.
    std::vector<Kelto_Cutscene_Attachment*> Attachments;
    u32 IKTemplateHash = 0;
    u32 FaceSetupHash = 0;
    bool IgnoreRootMotion = false;
    bool SpeedFromTrack = true;
protected:
    void DeleteAttachments();
};

class Kelto_ClientCutscene_Actor_Hierarchy : public Kelto_Cutscene_Actor_Hierarchy,
                                             public Kelto_FacialAnimation_CutsceneActor
{
public:
    // The longest skin or animation path the search builds, its terminator included.
    static constexpr u32 MAX_PATH_LENGTH = 200;
    static constexpr u32 NO_HASH_CONTROLLER_ID = 0xC1FF0752u;

    explicit Kelto_ClientCutscene_Actor_Hierarchy(Kelto_Cutscene* pxCutscene);
    ~Kelto_ClientCutscene_Actor_Hierarchy() override;

    void Unload() override;
    void SetAlpha(f32 fAlpha) override;
    f32 GetAlpha() override;
    void Reset() override;
    void Start() override;
    void Stop() override;
    void Update(f32 fFrameTime) override;
    void UpdateAnimation() override;
    void RequestTextures() override;
    void Render() override;
    void LoadSkins() override;
    u32 GetAnimationFlags() const override;
    void GetPosition(Kelto_Vector_3& rxOut) override;
    bool LoadAnimation(const char* szName, Kelto_String& rxFileName) override;
    bool GetBoundingBox(Kelto_Bounding_Box& rxBox) override;
    void GetMouthPosition(Kelto_Vector_3& rxOut) override;
    bool SetUpCollisionProxy() override;

    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    void UpdateAnimationTime() override;
    u32 PlayAnimation(u32 uAnimHash, f32 fTime, u32 uFlags, f32 fBlendTime) override;
    u32 PlayAnimationByIndex(s32 iIndex, f32 fStartTime, u32 uFlags, f32 fBlendTime, f32 fTimeOffset) override;
    u32 PlayPartialAnimation(s32 iIndex, f32 fStartTime, f32 fFrom, f32 fTo, u32 uFlags, f32 fBlendTime,
                             f32 fTimeOffset) override;
    u32 PlayLayeredAnimation(s32 iIndex, f32 fStartTime, u32 uFlags, f32 fWeight, f32 fFadeIn, f32 fFadeOut, bool bFlag,
                             f32 fTimeOffset) override;
    u32 PlayLayeredPartialAnimation(s32 iIndex, f32 fStartTime, f32 fFrom, f32 fTo, u32 uFlags, f32 fWeight, f32 fFadeIn,
                                    f32 fFadeOut, bool bFlag, f32 fTimeOffset) override;
    void StopAnimation(u32 uControllerID) override;
    void FadeOutAnimation(u32 uControllerID) override;
    void SetTextureAnimation(s32 iFrame, f32 fValue, u32 uWhich) override;
    void PlayFacialAnimation(u32 uAnimHash, f32 fTime, bool bFlag) override;
    virtual Kelto_Animation* CreateAnimation(u32 uSkinHash);

    // Kelto_FacialAnimation_CutsceneActor
    Kelto_Animation* GetFacialAnimationTarget() override { return m_pxAnimation; }
    f32 GetCutsceneTime() override;

    u32 GetCurrentAnimation() const { return CurrentAnimation; }
    f32 GetLastAnimTimer() const { return m_fLastAnimTimer; }
    bool HasFaceObject() const { return m_pxFaceObject != nullptr; }
    u32 GetRenderFlags() const { return m_uRenderFlags; }

protected:
    // The chunk file at the path, as the loader reads it; tests record the search through it.
    virtual bool LoadChunkFile(const char* szPath);
    // The root motion of the frame; false when the animation has none.
    virtual bool FetchRootDelta(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation);
    // The sound markers the animation passed in its last advance.
    virtual void PlayLastFrameSounds();
    // The animation steps by the time the cutscene timer moved since the last step.
    virtual void AdvanceAnimation(f32 fStep);

private:
    f32 GetTimer() const;
    // Formats the path into MAX_PATH_LENGTH characters; a path that does not fit is reported
    // and refused rather than cut into another file's name.
    bool FormatPath(char* szOut, const char* szFormat, const char* szFirst, const char* szSecond);
    // The search of a skin or animation file; the path last formatted lands in szLastPath.
    bool LoadSkinFile(const char* szSkinName, char* szLastPath);
    u32 AddController(u32 uAnimHash, u32 uFlags, u32 uPriority, Kelto_AnimationBlend* pxBlend);
    // The normalised start and target of a partial play of the controller.
    void SetPartialRange(u32 uID, f32 fFrom, f32 fTo, u32 uFlags, bool bKeepPrevious);
    void SetStartOffset(u32 uID, f32 fOffset);
    bool SetPlaying(u32 uID);
    void SetRateFromTrack();

    Kelto_Animation* m_pxAnimation = nullptr;
    u32 CurrentAnimation = 0;
    f32 m_fLastAnimTimer = 0.0f;
    bool TimeJumped = false;
    Kelto_Animation_IK_Solver* m_pxIKSolver = nullptr;
    Kelto_FacialAnimation_AnimationHandler_Cutscene* m_pxFaceObject = nullptr;
    bool m_bFaceRegistered = false;
    u32 m_uRenderFlags = 0;
};

#endif
