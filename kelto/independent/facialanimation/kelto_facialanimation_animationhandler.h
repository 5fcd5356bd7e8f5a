#ifndef KELTO_FACIALANIMATION_ANIMATIONHANDLER_H
#define KELTO_FACIALANIMATION_ANIMATIONHANDLER_H

// A facial-animation handler animates one face on one animation for one owner: it keeps the
// face animations playing on that face, each on its own clock, evaluates them every frame,
// drives the face's muscle-group blends in a controller group of its own and hands the eye
// parameters, mixed with its defaults, to its eye-bone modifier. The base holds the work; the
// cutscene and entity kinds find the animation and the clock.

#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"

class Kelto_Animation;
class Kelto_AnimationController_Group;
class Kelto_FacialAnimation_BoneDataModifier;
class Kelto_FacialAnimation_FaceAnimation;
struct Kelto_Dialogue_Line;

struct Kelto_FacialAnimation_PlayingAnimation
{
    u32 m_uHash = 0;
    f32 m_fTime = 0.0f;
    // -1: the entry runs on the handler's clock.
    s32 m_iVoiceHandle = -1;
    bool m_bPaused = false;
    bool m_bLoop = false;
    // The face animation of the hash as last found, kept while no face or face animation has
    // been destroyed since (the system's count of them was m_uFoundAtDestroyed).
    const Kelto_FacialAnimation_FaceAnimation* m_pxFaceAnimation = nullptr;
    u64 m_uFoundAtDestroyed = 0;
};

// What the handlers need of the audio systems, installed by them; with nothing installed the
// platform's voice lookup decides (it finds no voice on the console server) and lines name no
// face animation.
enum Kelto_FacialAnimation_VoiceState
{
    KELTO_FACIALANIMATION_VOICE_MISSING = 0,
    KELTO_FACIALANIMATION_VOICE_PREPARING = 1,
    KELTO_FACIALANIMATION_VOICE_READY = 2,
};
struct Kelto_FacialAnimation_AudioHooks
{
    // The state of the voice of a handle; without it the voice the audio system finds for the
    // handle decides (ready once it exists and is not preparing).
    Kelto_FacialAnimation_VoiceState (*m_pfnGetVoiceState)(s32 iVoiceHandle) = nullptr;
    // The face-animation hash that a dialogue line carries (0 for none); the dialogue system
    // installs it when it starts, and without it lines start no face animation.
    u32 (*m_pfnGetLineFaceAnimationHash)(const Kelto_Dialogue_Line& rxLine) = nullptr;
};

// The cutscene actor as its face handler sees it: its animation (null when none) and the
// current time of its cutscene in seconds.
class Kelto_FacialAnimation_CutsceneActor
{
public:
    virtual ~Kelto_FacialAnimation_CutsceneActor() {}
    virtual Kelto_Animation* GetFacialAnimationTarget() = 0;
    virtual f32 GetCutsceneTime() = 0;
};

class Kelto_FacialAnimation_AnimationHandler
{
public:
    static constexpr u32 NUM_EYE_VALUES = 7;
    static constexpr u32 NUM_DEFAULT_EYE_PARAMS = 6;

    Kelto_FacialAnimation_AnimationHandler(u32 uFaceHash, const char* szGroupName, u32 uPriority, u32 uParentGroupHash);
    virtual ~Kelto_FacialAnimation_AnimationHandler();
    Kelto_FacialAnimation_AnimationHandler(const Kelto_FacialAnimation_AnimationHandler&) = delete;
    Kelto_FacialAnimation_AnimationHandler& operator=(const Kelto_FacialAnimation_AnimationHandler&) = delete;

    virtual void Update(f32 fTimeStep) = 0;
    virtual void OnEnabled();
    virtual void OnDisabled();

    static Kelto_FacialAnimation_AnimationHandler* FindByGUID(u32 uGuid);
    static void SetAudioHooks(const Kelto_FacialAnimation_AudioHooks& rxHooks);
    static const Kelto_FacialAnimation_AudioHooks& GetAudioHooks();

    bool PlayFaceAnimation(u32 uHash, bool bLoop);
    bool PlayDialogueFaceAnimation(const Kelto_Dialogue_Line& rxLine, s32 iVoiceHandle);
    bool StopFaceAnimation(u32 uHash);
    void SetFaceAnimationPaused(u32 uHash, bool bPaused, f32 fTime);
    void SetEnabled(bool bEnabled);
    void SetDefaultEyeParams(f32 fD0, f32 fD1, f32 fD2, f32 fD3, f32 fD4, f32 fD5);
    void SetMaxDistance(f32 fDistance) { m_fMaxDistanceSquared = fDistance * fDistance; }
    static u32 GetDialogueFaceAnimationHash(const Kelto_Dialogue_Line& rxLine);

    void UpdateAnimation(f32 fTimeStep, Kelto_Animation* pxAnimation);
    Kelto_AnimationController_Group* CreateAnimationGroup(Kelto_Animation* pxAnimation);
    bool DestroyAnimationGroup(Kelto_Animation* pxAnimation);
    void DestroyBoneDataModifier();
    bool IsInRange(const Kelto_Animation* pxAnimation) const;
    void ResetValues();

    u32 GetFaceHash() const { return m_uFaceHash; }
    u32 GetAnimationGroupHash() const { return m_uAnimationGroupHash; }
    bool IsEnabled() const { return m_bEnabled; }
    f32 GetMaxDistanceSquared() const { return m_fMaxDistanceSquared; }
    u32 GetNumValues() const { return m_uNumValues; }
    const f32* GetWeights() const { return m_pfMuscleGroupWeights; }
    const f32* GetBalances() const { return m_pfMuscleGroupBalances; }
    const f32* GetEyeValues() const { return m_pfEyeParams; }
    Kelto_FacialAnimation_BoneDataModifier* GetBoneDataModifier() const { return m_pxBoneDataModifier; }
    const Kelto_FacialAnimation_PlayingAnimation* FindPlaying(u32 uHash) const { return m_xPlaying.Find(uHash, false); }
    u32 GetNumPlaying() const { return static_cast<u32>(m_xPlaying.GetNumberOfNodes()); }

protected:
    bool UpdatePlayingAnimation(Kelto_FacialAnimation_PlayingAnimation& rxEntry, f32 fTimeStep);
    void FreeValues();

private:
    typedef Kelto_TemplateTree<u32, Kelto_FacialAnimation_PlayingAnimation> PlayingTree;

    // The group and the muscle groups' controllers are looked up by hash once and kept while
    // the animation updated is the same one and its controllers stay as they were.
    bool ControllersCurrent(const Kelto_Animation* pxAnimation) const;
    void KeepControllersOf(const Kelto_Animation* pxAnimation);
    void ForgetControllers();
    Kelto_AnimationController_Group* FindAnimationGroup(Kelto_Animation* pxAnimation);
    Kelto_FacialAnimation_MuscleGroupControllers* FindControllers(const Kelto_Animation* pxAnimation, u32 uNumGroups);
    // The face of the hash, as found while no face or face animation has been destroyed.
    const Kelto_FacialAnimation_Face* FindKeptFace();

    u32 m_uFaceHash;
    Kelto_FacialAnimation_BoneDataModifier* m_pxBoneDataModifier;
    const char* m_szGroupName;
    u32 m_uAnimationGroupHash;
    u32 m_uGroupPriority;
    u32 m_uParentGroupHash;
    u32 m_uNumValues;
    // One block, owned through the first: the weights, the balances, then the eye values.
    f32* m_pfMuscleGroupWeights;
    f32* m_pfMuscleGroupBalances;
    f32* m_pfEyeParams;
    bool m_bEnabled;
    f32 m_afDefaultEyeParams[NUM_DEFAULT_EYE_PARAMS];
    f32 m_fMaxDistanceSquared;
    PlayingTree m_xPlaying;
    // The face's layout the group and arrays were built for: a face read again with other
    // counts has the group rebuilt.
    u32 m_uFaceLayoutVersion;
    // Compared, never followed: the animation passed in is the one used.
    const Kelto_Animation* m_pxControllersAnimation;
    u64 m_uControllersStoreVersion;
    Kelto_AnimationController_Group* m_pxGroup;
    bool m_bGroupFound;
    const Kelto_FacialAnimation_Face* m_pxKeptFace;
    u64 m_uKeptFaceAtDestroyed;
    std::vector<Kelto_FacialAnimation_MuscleGroupControllers> m_axControllers;
};

class Kelto_FacialAnimation_AnimationHandler_Cutscene : public Kelto_FacialAnimation_AnimationHandler
{
public:
    Kelto_FacialAnimation_AnimationHandler_Cutscene(Kelto_FacialAnimation_CutsceneActor* pxActor, u32 uFaceHash);
    ~Kelto_FacialAnimation_AnimationHandler_Cutscene() override;

    void Update(f32 fTimeStep) override;
    void SetFaceAnimation(u32 uHash, f32 fStartTime, bool bLoop);
    u32 GetCurrentFaceAnimation() const { return m_uCurrentFaceAnimation; }

private:
    Kelto_FacialAnimation_CutsceneActor* m_pxActor;
    f32 m_fLastCutsceneTime;
    f32 m_fStartTime;
    u32 m_uCurrentFaceAnimation;
};

class Kelto_FacialAnimation_AnimationHandler_Entity : public Kelto_FacialAnimation_AnimationHandler
{
public:
    Kelto_FacialAnimation_AnimationHandler_Entity(u32 uEntityGuid, u32 uFaceHash, const char* szGroupName,
                                                  u32 uPriority, u32 uParentGroupHash);
    ~Kelto_FacialAnimation_AnimationHandler_Entity() override;

    void Update(f32 fTimeStep) override;
    u32 GetEntityGuid() const { return m_uEntityGuid; }

private:
    u32 m_uEntityGuid;
};

#endif
