#ifndef VESK_GS2_ANIMSEQUENCEDATA_HANDLER_H
#define VESK_GS2_ANIMSEQUENCEDATA_HANDLER_H

// Plays an entity's replicated game-scene sequence record on its animation
// instance: from the record's start on the game-scene clock, the template's
// entries one after another as the body animation, and beside them, for every
// fidget template the template links, fidgets chosen by that template with
// rest pauses between them. A record whose sequence moves the actor is handed
// to the owner's movement system as the game-scene move instead.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "project/vesk/animtemplates/vesk_gamescene_fidgetanimtemplate.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"

class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_AnimationController_Group;
class Kelto_ClientEntity_PhysicalObject;
class Kelto_MetaTag_Query;

class Vesk_GS2_AnimSequenceData_Handler
{
public:
    static constexpr u32 uGROUP_HASH = 0xEB66B2B9u;
    static constexpr u32 uGAMESCENE_MOVE_HASH = KELTO_MOVE_ANIMTEMPLATEANIM_HASH;
    static constexpr u32 uMOVE_START_SIZE = 56;
    static constexpr u32 uMOVE_ABORT_SIZE = 8;
    static const u32 uNO_OWNER_GUID = 999;
    static const char* const szGROUP_NAME;

    struct FidgetSlot
    {
        const Vesk_Gamescene_FidgetAnimTemplate* m_pxTemplate = nullptr;
        u32 m_uLinkedTemplateID = 0xFFFFFFFFu;
        Vesk_Gamescene_FidgetSelection m_xSelection;
        const Vesk_Gamescene_AnimTemplate_Entry* m_pxEntry = nullptr;
        u32 m_uAnimHash = 0;
        u32 m_uAnimFlags = 0;
        f32 m_fRestTimer = 0.0f;
        f32 m_fPlayTimer = 0.0f;
    };

    // The game-scene clock and the frame time; tests put their own in.
    typedef f32 (*TimeFunction)();
    static void SetClock(TimeFunction pfnClock);
    static void SetFrameTime(TimeFunction pfnFrameTime);

    Vesk_GS2_AnimSequenceData_Handler();
    virtual ~Vesk_GS2_AnimSequenceData_Handler();
    Vesk_GS2_AnimSequenceData_Handler(const Vesk_GS2_AnimSequenceData_Handler&) = delete;
    Vesk_GS2_AnimSequenceData_Handler& operator=(const Vesk_GS2_AnimSequenceData_Handler&) = delete;

    virtual bool IsFinished() const;
    virtual void OnUpdated() {}
    // The ending template's exit entry is played only for an answer other than 0.
    virtual u32 CanPlayExitEntry() { return 1; }
    virtual void PlayExitEntry(const Kelto_MetaTag_Query&, const Vesk_Gamescene_AnimTemplate_Entry*) {}

    void SetSequence(const Kelto_MetaTag_Query& xQuery, const Vesk_GS2_AnimSequenceData& xRecord);
    void Update(const Kelto_MetaTag_Query& xQuery);
    // The number of fidget slots whose animations fade out; 0 while stopped ones are kept.
    u32 StopFidgetAnimations();
    // Ends what plays and drops what was queued: the owner takes no further entry of any sequence
    // until a new one is set.
    void Deactivate();
    // Holds what plays where it is: updates do nothing until a new sequence is set.
    void Pause() { m_bPaused = true; }
    bool IsPaused() const { return m_bPaused; }

    void SetOwner(Kelto_ClientEntity_PhysicalObject* pxOwner) { m_pxOwnerPhyObj = pxOwner; }
    void SetAnimation(Kelto_Animation* pxAnimation) { m_pxAnimation = pxAnimation; }
    void SetGroupParameters(u32 uParentHash, u32 uPriority)
    {
        m_uGroupParentHash = uParentHash;
        m_uGroupPriority = uPriority;
    }
    void SetGroupAnimatedTween(bool b) { m_bGroupAnimatedTween = b; }
    void SetFadeOutStopped(bool b) { m_bFadeOutStopped = b; }
    void SetGroupBlendAlways(bool b) { m_bGroupBlendAlways = b; }
    void SetTemporaryGroup(bool b) { m_bTemporaryGroup = b; }
    void SetSharedFidgetPriority(bool b) { m_bSharedFidgetPriority = b; }
    void SetUseExistingGroup(bool b) { m_bUseExistingGroup = b; }
    void SetBodyPriority(u32 u) { m_uBodyPriority = u; }
    void SetFidgetPriority(u32 u) { m_uFidgetPriority = u; }

    const Vesk_GS2_AnimSequenceData& GetCurrentSequence() const { return m_xCurrentSequence; }
    const Vesk_GS2_AnimSequenceData& GetPendingSequence() const { return m_xPendingSequence; }
    bool IsSequencePending() const { return m_bSequencePending; }
    // A record waiting for its start, or a template whose entry plays.
    bool HasQueuedOrActiveEntry() const { return m_bSequencePending || (m_pxTemplate && m_pxBodyEntry); }
    bool WasSequenceStarted() const { return m_bSequenceStarted; }
    bool HasEntryChanged() const { return m_bEntryChanged; }
    const Vesk_Gamescene_AnimTemplate* GetTemplate() const { return m_pxTemplate; }
    const Vesk_Gamescene_AnimTemplate_Entry* GetBodyEntry() const { return m_pxBodyEntry; }
    u32 GetBodyAnimHash() const { return m_uBodyAnimHash; }
    u32 GetBodyAnimFlags() const { return m_uBodyAnimFlags; }
    f32 GetBodyParametricTime() const { return m_fBodyParametricTime; }
    u32 GetBodyControllerHash() const { return m_uBodyControllerHash; }
    u32 GetGroupHash() const { return m_uGroupHash; }
    u32 GetNumFidgetSlots() const { return m_xFidgetSlots.GetSize(); }
    const FidgetSlot* GetFidgetSlot(u32 u) const { return u < m_xFidgetSlots.GetSize() ? &m_xFidgetSlots[u] : nullptr; }
    // True while its own update runs.
    bool IsUpdating() const { return m_bUpdating; }
    // The group it plays in, made when missing and bCreate allows; null without an animation.
    Kelto_AnimationController_Group* GetOrCreateGroup(bool bCreate);
    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }
    Kelto_ClientEntity_PhysicalObject* GetOwner() const { return m_pxOwnerPhyObj; }
    u32 GetBodyPriority() const { return m_uBodyPriority; }
    u32 GetFidgetControllerHash(u32 u) const
    {
        return u < m_xFidgetControllerHashes.GetSize() ? m_xFidgetControllerHashes[u] : 0;
    }

private:
    u32 GetOwnerGuid() const;
    void ResetCurrent();
    void ReleaseSlot(FidgetSlot& rxSlot);
    void InitFidgetSlot(u32 uSlot, const Kelto_MetaTag_Query& xQuery);
    void UpdateFidgetSlot(u32 uSlot, const Kelto_MetaTag_Query& xQuery);
    void ApplyAnimations(const Kelto_MetaTag_Query& xQuery);
    void UpdateAnimations(bool& rbMoveRunning);
    void PlayFidget(u32 uSlot);
    void FadeOutFidget(u32 uSlot);
    void FadeOutController(u32 uControllerHash, const Vesk_Gamescene_AnimTemplate_Entry* pxEntry, bool bScaleByWeight);
    u32 CreateAnimation(u32 uAnimHash, u32 uFlags, u32 uPriority, Kelto_AnimationBlend* pxBlend,
                        Kelto_AnimationController_Group* pxGroup, f32 fStartTime);
    bool IsGameSceneMoveRunning() const;
    void SendToOwner(u16 usMessageID, const u8* pucData, u32 uSize);

    bool m_bSequencePending;
    bool m_bSequenceStarted;
    bool m_bEntryChanged;
    Kelto_Collection_Vector<u8> m_xFidgetChanged;
    Vesk_GS2_AnimSequenceData m_xPendingSequence;
    Vesk_GS2_AnimSequenceData m_xCurrentSequence;
    const Vesk_Gamescene_AnimTemplate* m_pxTemplate;
    const Vesk_Gamescene_AnimTemplate_Entry* m_pxBodyEntry;
    u32 m_uBodyAnimHash;
    f32 m_fBodyParametricTime;
    f32 m_fEntryStartTime;
    u32 m_uBodyAnimFlags;
    Kelto_Collection_Vector<FidgetSlot> m_xFidgetSlots;
    Kelto_Animation* m_pxAnimation;
    u32 m_uBodyControllerHash;
    Kelto_Collection_Vector<u32> m_xFidgetControllerHashes;
    u32 m_uGroupParentHash;
    u32 m_uGroupHash;
    u32 m_uGroupPriority;
    bool m_bGroupAnimatedTween;
    bool m_bFadeOutStopped;
    bool m_bGroupBlendAlways;
    bool m_bTemporaryGroup;
    bool m_bSharedFidgetPriority;
    bool m_bUseExistingGroup;
    u32 m_uBodyPriority;
    u32 m_uFidgetPriority;
    Kelto_ClientEntity_PhysicalObject* m_pxOwnerPhyObj;
    bool m_bHasBodyAnim;
    bool m_bUpdating;
    bool m_bPaused = false;
};

#endif
