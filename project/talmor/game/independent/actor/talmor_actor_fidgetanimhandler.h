#ifndef TALMOR_ACTOR_FIDGETANIMHANDLER_H
#define TALMOR_ACTOR_FIDGETANIMHANDLER_H

// An actor that has stood free long enough plays an idle fidget: a game-scene sequence chosen by a
// fidget template (the actor's forced one, else its current anim state's). Rest time counts only
// while nothing else claims the actor; the sequence is fed the actor's meta tags while it plays and
// released when it ends. One-off bespoke animations are played here too. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"

class Kelto_Animation;
class Kelto_AnimationController;
class Talmor_Actor_AnimationHandler;
class Talmor_ClientEntity_Actor;
class Talmor_Vertebrate_AnimationHandler;

// The game-scene sequence handler as fidgets drive it (the calls of Vesk_GS2_AnimSequenceData_Handler).
class Talmor_Actor_FidgetSequence
{
public:
    virtual ~Talmor_Actor_FidgetSequence() {}
    virtual void SetAnimation(Kelto_Animation* pxAnimation) = 0;
    virtual void SetGroupParentAndPriority(u32 uParentGroupHash, u32 uPriority) = 0;
    virtual void SetAnimatedTweenGroup(bool bOn) = 0;
    virtual void SetStopPreviousAnimations(bool bOn) = 0;
    virtual void SetGroupOption(bool bOn) = 0;
    virtual void SetDestroyGroupWhenFinished(bool bOn) = 0;
    virtual void SetSamePriorityForAll(bool bOn) = 0;
    virtual void SetUseParentGroup(bool bOn) = 0;
    virtual void SetTemplateAnimationPriority(u32 uPriority) = 0;
    virtual void SetSequenceAnimationPriority(u32 uPriority) = 0;
    virtual void SetSequence(const Kelto_MetaTag_Query& xQuery, const Vesk_GS2_AnimSequenceData& xSequence) = 0;
    virtual void UpdateAnimations(const Kelto_MetaTag_Query& xQuery) = 0;
    virtual void StopAnimations(f32 fBlendTime) = 0;
    virtual bool IsPlaying() const = 0;
    virtual f32 GetCurrentTime() const = 0;
};

// What fidgets read of systems built elsewhere: the game-scene sequences, the physical object's own
// sequence and its meta tags. The defaults answer as an actor without them (no fidget can start).
class Talmor_Actor_FidgetServices
{
public:
    virtual ~Talmor_Actor_FidgetServices() {}
    // A new sequence handler owned by the caller; null when none can be made.
    virtual Talmor_Actor_FidgetSequence* CreateSequence();
    // The physical object's own game-scene sequence handler exists and plays.
    virtual bool IsOwnSequencePlaying(Talmor_ClientEntity_Actor& rxActor);
    // The physical object's current meta tags.
    virtual void GetMetaTags(Talmor_ClientEntity_Actor& rxActor, Kelto_MetaTag_Query& rxQuery);
};

class Talmor_Actor_FidgetAnimHandler
{
public:
    // pxOwner: the actor's animation handler, which owns this one (null: none).
    explicit Talmor_Actor_FidgetAnimHandler(Talmor_ClientEntity_Actor* pxActor,
                                            Talmor_Actor_AnimationHandler* pxOwner = nullptr);
    virtual ~Talmor_Actor_FidgetAnimHandler();
    Talmor_Actor_FidgetAnimHandler(const Talmor_Actor_FidgetAnimHandler&) = delete;
    Talmor_Actor_FidgetAnimHandler& operator=(const Talmor_Actor_FidgetAnimHandler&) = delete;

    virtual void Update();

    bool IsFidgeting() const;
    u32 GetFidgetTemplate() const;
    // The new controller, or null without an animation.
    Kelto_AnimationController* PlayBespokeAnimation(u32 uAnimationHash);
    void ReleaseSequence();

    f32 GetRestTime() const { return m_fRestTime; }
    f32 GetRestThreshold() const;
    u32 GetStoredFidgetTemplate() const { return m_uFidgetTemplate; }
    f32 GetSequenceStartTime() const { return m_fSequenceStartTime; }
    const Talmor_Actor_FidgetSequence* GetSequence() const { return m_pxSequence; }

    static void RegisterConsoleVariables();
    static f32 GetRestMinTimerOverride();
    static f32 GetRestMaxTimerOverride();
    // Null puts back the defaults.
    static void SetServices(Talmor_Actor_FidgetServices* pxServices);

    static constexpr f32 fAI_REST_THRESHOLD = 0.5f;
    static constexpr f32 fPLAYER_REST_THRESHOLD = 3.0f;
    static constexpr f32 fDEATH_STOP_BLEND_TIME = 0.1f;
    static constexpr f32 fBESPOKE_TWEEN_TIME = 0.2f;
    static constexpr u32 uBESPOKE_FLAGS = 0x1C00007;
    static constexpr u32 uFIDGET_PRIORITY = 0x3400;
    static constexpr u32 uNO_TEMPLATE = 0xFFFFFFFFu;

private:
    void CreateSequence();
    // Whether anything else claims the actor now.
    bool IsActorBusy() const;
    // The human handler of a player's actor, which keeps the pose of the fidget; null for others.
    Talmor_Vertebrate_AnimationHandler* GetPlayersHumanHandler() const;

    Talmor_ClientEntity_Actor* m_pxActor;
    Talmor_Actor_AnimationHandler* m_pxOwner;
    Talmor_Actor_FidgetSequence* m_pxSequence;
    Kelto_MetaTag_Query m_xMetaTagQuery;
    u32 m_uFidgetTemplate;
    f32 m_fSequenceStartTime;
    f32 m_fRestTime;
};

#endif
