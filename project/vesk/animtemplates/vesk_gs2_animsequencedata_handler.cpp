/*
 * Turns a queued sequence record into running animation controllers in two stages. SetSequence
 * stores the record and calls Update, which promotes it once the clock reaches its start, then
 * works out the body entry and steps the fidget slots. ApplyAnimations carries that state over to
 * the animation: it starts or fades controllers, or messages the owner to start or abort the
 * game-scene move. The two stages talk through change flags that last one update, so state has to
 * be settled before it is applied. Controllers and the group are remembered by hash and looked up
 * again at each use, with 0 meaning none.
 */
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
using Entry = Vesk_Gamescene_AnimTemplate_Entry;

// Used when a controller fades out with no entry to supply a blend out time.
const f32 fDEFAULT_FADE_OUT = 0.2f;
const f32 fGROUP_FADE_OUT = 0.2f;
// Stands for an endless play time and for an unreachable distance. Taking a frame time from a
// float this large leaves it unchanged, so such a timer does not run down.
const f32 fNEVER = 1e30f;
// Group flags: enabled, unique hash, and the group's own pose handling (0x40000); 2 destroys
// it when finished, 0x10000 stops it blending in every frame, 8 finishes it when overridden.
const u32 uGROUP_FLAGS = 0x40005;
const u32 uGROUP_FLAG_TEMPORARY = 0x2;
const u32 uGROUP_FLAG_NO_BLEND_ALWAYS = 0x10000;
const u32 uCONTROLLER_FLAG_DESTROY = 0x2;
const u32 uCONTROLLER_FLAG_FINISH_OVERRIDDEN = 0x8;
// 0x10000, 0x8 and 0x2 together. FadeOutController clears all three and then sets 0x8 again, so
// what a fading controller really loses is 0x10000 and 0x2.
const u32 uFADE_CLEARED_FLAGS = 0x1000A;
// Bits 22 to 24, which is 0x01C00000: the same bits a fidget can get as extra play flags, and the
// lower half of the body's 0x0FC00000.
const u32 uTWEEN_SOURCE_CLEARED_FLAGS = 0x7u << 22;

f32 DefaultClock()
{
    return Vesk_Brain::GetAnimClock();
}
f32 DefaultFrameTime()
{
    return Kelto_Timers::GetGameFrameTime();
}
// Shared by all handlers, so replacing one changes the time for every instance. The setters swap a
// null for the default, so the calls through these pointers need no check.
Vesk_GS2_AnimSequenceData_Handler::TimeFunction s_pfnClock = &DefaultClock;
Vesk_GS2_AnimSequenceData_Handler::TimeFunction s_pfnFrameTime = &DefaultFrameTime;

// The extra flags count just for entries marked to take them; looping, reversal and mirroring are
// translated for each entry.
u32 EntryPlayFlags(const Entry& xEntry, u32 uExtraFlags)
{
    u32 uFlags = 0;
    if (xEntry.HasFlag(Entry::FLAG_EXTRA_PLAY_FLAGS))
        uFlags |= uExtraFlags;
    if (xEntry.HasFlag(Entry::FLAG_LOOPING))
        uFlags |= KACA_FLAG_LOOPED;
    if (xEntry.HasFlag(Entry::FLAG_NEGATED))
        uFlags |= KACA_FLAG_REVERSED;
    if (xEntry.HasFlag(Entry::FLAG_MIRRORED))
        uFlags |= KACA_FLAG_MIRRORED;
    return uFlags;
}

// The entry's blend in: the kinds the entry's blend type names, with its curves.
Kelto_AnimationBlend* MakeEntryBlend(const Entry* pxEntry, bool bFidget, f32& rfStartWeight)
{
    const u32 uType = pxEntry ? pxEntry->GetBlendType() : Entry::BLEND_SECONDARY_TWEEN;
    const f32 fIn = pxEntry ? pxEntry->GetBlendTime() : 0.0f;
    // A body blend gets no out time of its own: its end comes from the next tween or from
    // FadeOutController.
    const f32 fOut = bFidget && pxEntry ? pxEntry->GetBlendOutTime() : 0.0f;
    rfStartWeight = 1.0f;
    Kelto_AnimationBlend_Tween* pxTween = nullptr;
    switch (uType)
    {
    case Entry::BLEND_ANIMATED_TWEEN: pxTween = KELTO_NEW Kelto_AnimationBlend_AnimatedTween(fIn, fOut, false); break;
    case Entry::BLEND_TWEEN:
        pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(fIn, fOut, false);
        pxTween->SetPlayNextOnTweenedIn(true);
        break;
    case Entry::BLEND_SECONDARY_TWEEN:
    {
        const f32 fMin = pxEntry ? pxEntry->GetRandomStartMin() : 0.0f;
        const f32 fMax = pxEntry ? pxEntry->GetRandomStartMax() : 0.0f;
        // An empty or reversed range gives the minimum instead of a random draw, so 0.4 to 0.4
        // starts at 0.4.
        rfStartWeight = fMax > fMin ? Kelto_Random::GetFloatInRange(fMin, fMax) : fMin;
        pxTween = KELTO_NEW Kelto_AnimationBlend_SecondaryTween(rfStartWeight, fIn, fOut);
        break;
    }
    default:
        // Covers entries without a blend as well as unknown kinds. Both forms have zero length;
        // the body's also lets the next controller play on once it is in, while a fidget's is a
        // secondary tween at full weight.
        if (bFidget)
        {
            pxTween = KELTO_NEW Kelto_AnimationBlend_SecondaryTween(1.0f, 0.0f, 0.0f);
        }
        else
        {
            pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, 0.0f, false);
            pxTween->SetPlayNextOnTweenedIn(true);
        }
        break;
    }
    if (!pxTween)
        return nullptr;
    // With no time to ramp over, the weight is set at once, held to 0 to 1: a start weight of 1.3
    // becomes 1.
    if (fIn == 0.0f || uType == Entry::BLEND_NONE)
        pxTween->SetWeight(rfStartWeight < 0.0f ? 0.0f : (rfStartWeight > 1.0f ? 1.0f : rfStartWeight));
    if (pxEntry)
    {
        pxTween->SetInCurve(pxEntry->GetBlendInCurve());
        pxTween->SetOutCurve(pxEntry->GetBlendOutCurve());
    }
    return pxTween;
}

// Writes the lowest byte first whatever the platform's byte order, so 0x11223344 becomes 44 33 22
// 11, and moves the position on by four. The caller must have four bytes of room left.
void PutWordAt(u8* puc, u32& ruAt, u32 u)
{
    for (u32 b = 0; b < 4; ++b)
        puc[ruAt++] = (u8)(u >> (8 * b));
}
} // namespace

const char* const Vesk_GS2_AnimSequenceData_Handler::szGROUP_NAME = "Gamescene Group";

void Vesk_GS2_AnimSequenceData_Handler::SetClock(TimeFunction pfnClock)
{
    s_pfnClock = pfnClock ? pfnClock : &DefaultClock;
}

void Vesk_GS2_AnimSequenceData_Handler::SetFrameTime(TimeFunction pfnFrameTime)
{
    s_pfnFrameTime = pfnFrameTime ? pfnFrameTime : &DefaultFrameTime;
}

// Until SetAnimation is called, updates still track the sequence but ApplyAnimations does nothing.
// The default priorities leave 0x1000 values between fidgets and body, because each slot may add
// its index to the fidget base.
Vesk_GS2_AnimSequenceData_Handler::Vesk_GS2_AnimSequenceData_Handler()
    : m_bSequencePending(false),
      m_bSequenceStarted(false),
      m_bEntryChanged(false),
      m_pxTemplate(nullptr),
      m_pxBodyEntry(nullptr),
      m_uBodyAnimHash(0),
      m_fBodyParametricTime(0.0f),
      m_fEntryStartTime(0.0f),
      m_uBodyAnimFlags(0),
      m_pxAnimation(nullptr),
      m_uBodyControllerHash(0),
      m_uGroupParentHash(0),
      m_uGroupHash(0),
      m_uGroupPriority(0),
      m_bGroupAnimatedTween(false),
      m_bFadeOutStopped(true),
      m_bGroupBlendAlways(true),
      m_bTemporaryGroup(false),
      m_bSharedFidgetPriority(false),
      m_bUseExistingGroup(false),
      m_uBodyPriority(0x2000),
      m_uFidgetPriority(0x1000),
      m_pxOwnerPhyObj(nullptr),
      m_bHasBodyAnim(false),
      m_bUpdating(false)
{
}

// Gives the selection states back to the templates that made them, so those templates must still
// exist here. Controllers that are playing are not touched.
Vesk_GS2_AnimSequenceData_Handler::~Vesk_GS2_AnimSequenceData_Handler()
{
    for (u32 u = 0; u < m_xFidgetSlots.GetSize(); ++u)
        ReleaseSlot(m_xFidgetSlots[u]);
}

bool Vesk_GS2_AnimSequenceData_Handler::IsFinished() const
{
    // A record still waiting for its start keeps the player: its owner would otherwise drop it
    // before the start is reached. A record naming no registered template plays nothing.
    if (m_bSequencePending)
        return false;
    // The body running past its last entry does not finish the sequence; it counts as active until
    // another record or Deactivate clears it.
    return m_xCurrentSequence.m_uAnimTemplateSequenceID == Vesk_GS2_AnimSequenceData::uNO_SEQUENCE || !m_pxTemplate;
}

u32 Vesk_GS2_AnimSequenceData_Handler::GetOwnerGuid() const
{
    return m_pxOwnerPhyObj ? m_pxOwnerPhyObj->GetGuid() : uNO_OWNER_GUID;
}

void Vesk_GS2_AnimSequenceData_Handler::SetSequence(const Kelto_MetaTag_Query& xQuery,
                                                    const Vesk_GS2_AnimSequenceData& xRecord)
{
    // A record arrives again with every state update: one already taken starts nothing anew.
    if (xRecord.m_fStartTimer <= s_pfnClock() &&
        xRecord.m_uAnimTemplateSequenceID == m_xPendingSequence.m_uAnimTemplateSequenceID &&
        xRecord.m_fStartTimer == m_xPendingSequence.m_fStartTimer)
        return;
    m_xPendingSequence = xRecord;
    m_bSequencePending = true;
    // Has to come before Update, which returns at once while paused. A record already due
    // therefore starts within this call.
    m_bPaused = false;
    Update(xQuery);
}

// The template that created the selection state must release it, so this comes before the slot is
// overwritten. A second call finds no template and releases nothing.
void Vesk_GS2_AnimSequenceData_Handler::ReleaseSlot(FidgetSlot& rxSlot)
{
    if (rxSlot.m_pxTemplate)
        rxSlot.m_pxTemplate->ReleaseSelectionState(rxSlot.m_xSelection);
    rxSlot = FidgetSlot();
}

// Drops the entries but leaves the controller hashes alone. Fidgets must be faded before this,
// since their fade reads the blend out time from the slot's entry. The slots are emptied, not
// removed, so the three fidget vectors keep matching sizes.
void Vesk_GS2_AnimSequenceData_Handler::ResetCurrent()
{
    m_xCurrentSequence = Vesk_GS2_AnimSequenceData();
    m_pxTemplate = nullptr;
    m_pxBodyEntry = nullptr;
    m_uBodyAnimHash = 0;
    m_fBodyParametricTime = 0.0f;
    m_fEntryStartTime = 0.0f;
    m_uBodyAnimFlags = 0;
    for (u32 u = 0; u < m_xFidgetSlots.GetSize(); ++u)
        ReleaseSlot(m_xFidgetSlots[u]);
}

void Vesk_GS2_AnimSequenceData_Handler::Deactivate()
{
    // Comes before the reset, which clears the entries the fades depend on. The pending record
    // itself stays, so a repeat of it after its start time does not bring the sequence back.
    if (m_xFidgetSlots.GetSize())
        StopFidgetAnimations();
    m_bSequencePending = false;
    ResetCurrent();
}

void Vesk_GS2_AnimSequenceData_Handler::Update(const Kelto_MetaTag_Query& xQuery)
{
    // A paused update leaves the change flags as they were, so WasSequenceStarted and
    // HasEntryChanged still report the last update that ran.
    if (m_bPaused)
        return;
    m_bUpdating = true;
    m_bSequenceStarted = false;
    m_bEntryChanged = false;
    for (u32 u = 0; u < m_xFidgetChanged.GetSize(); ++u)
        m_xFidgetChanged[u] = 0;

    const f32 fClock = s_pfnClock();
    if (m_bSequencePending && fClock >= m_xPendingSequence.m_fStartTimer)
    {
        m_bSequencePending = false;
        m_bSequenceStarted = true;
        const Vesk_Gamescene_AnimTemplate* pxNew =
            Vesk_Gamescene_AnimTemplate_System::GetTemplate(m_xPendingSequence.m_uAnimTemplateSequenceID);
        // The exit entry is for a sequence that ends with nothing to follow it, so a new template
        // skips it. It must run before ResetCurrent, while m_pxTemplate is still the ending one.
        if (m_pxTemplate && m_pxTemplate->GetExitEntry() && !pxNew && CanPlayExitEntry() != 0)
            PlayExitEntry(xQuery, m_pxTemplate->GetExitEntry());
        if (m_xFidgetSlots.GetSize())
            StopFidgetAnimations();
        ResetCurrent();
        m_xCurrentSequence = m_xPendingSequence;
        m_pxTemplate = pxNew;
        const u32 uSlots = m_pxTemplate ? m_pxTemplate->GetNumLinkedTemplates() : 0;
        // ResetCurrent has already released the selection states, so clearing the slots loses none
        // of them.
        m_xFidgetSlots.Clear();
        m_xFidgetChanged.Clear();
        m_xFidgetControllerHashes.Clear();
        // The three vectors are indexed by the same slot number and must be equally long. If one
        // reservation fails none is filled, and the template plays its body without fidgets.
        if (uSlots && m_xFidgetSlots.Reserve(uSlots) && m_xFidgetChanged.Reserve(uSlots) &&
            m_xFidgetControllerHashes.Reserve(uSlots))
        {
            for (u32 u = 0; u < uSlots; ++u)
            {
                m_xFidgetSlots.PushBack(FidgetSlot());
                m_xFidgetChanged.PushBack(0);
                m_xFidgetControllerHashes.PushBack(0);
                InitFidgetSlot(u, xQuery);
            }
        }
    }

    if (m_pxTemplate)
    {
        // Time counts from the record's start, not from its arrival: a start of 100 picked up at
        // clock 103.5 gives 3.5, so a late record joins at the entry that is due then.
        const f32 t = fClock - m_xCurrentSequence.m_fStartTimer;
        f32 fLocal = 0.0f;
        const Entry* pxEntry = m_pxTemplate->GetEntryAtTime(t, xQuery, fLocal);
        // No entry at this time leaves the previous one current. The same entry coming up again is
        // no change, so its controller is not restarted.
        if (pxEntry && pxEntry != m_pxBodyEntry)
        {
            m_bEntryChanged = true;
            m_pxBodyEntry = pxEntry;
            // Resolved once, when the entry becomes current; later changes in the query do not
            // swap the animation in the middle of an entry.
            m_uBodyAnimHash = pxEntry->ResolveAnimHashID(xQuery, GetOwnerGuid());
            // The sequence time at which this update noticed the entry, which may lie a little
            // after its real beginning. The game-scene move receives it as its elapsed time.
            m_fEntryStartTime = t;
            m_uBodyAnimFlags = EntryPlayFlags(*pxEntry, 0x0FC00000);
        }
        if (m_pxBodyEntry)
        {
            const Kelto_HierarchyAnim* pxAnim =
                m_uBodyAnimHash ? Kelto_Animation_System::FindHierarchyAnim(m_uBodyAnimHash) : nullptr;
            // Guards the division. The result can pass 1: local time 3.0 in an animation of length
            // 2.0 gives 1.5, which CreateAnimation wraps to 0.5. A missing animation leaves the
            // last value standing.
            if (pxAnim && pxAnim->GetLength() > 0.0f)
                m_fBodyParametricTime = fLocal / pxAnim->GetLength();
        }
        for (u32 u = 0; u < m_xFidgetSlots.GetSize(); ++u)
            UpdateFidgetSlot(u, xQuery);
    }

    ApplyAnimations(xQuery);
    // Cleared before the hook runs, so OnUpdated sees IsUpdating as false.
    m_bUpdating = false;
    OnUpdated();
}

void Vesk_GS2_AnimSequenceData_Handler::InitFidgetSlot(u32 uSlot, const Kelto_MetaTag_Query& xQuery)
{
    FidgetSlot& rxSlot = m_xFidgetSlots[uSlot];
    ReleaseSlot(rxSlot);
    // Stored even when the template turns out missing or of another type, in which case the slot
    // stays without a template and UpdateFidgetSlot tries again later.
    rxSlot.m_uLinkedTemplateID = m_pxTemplate->GetLinkedTemplateID(uSlot, xQuery);
    const Vesk_Gamescene_AnimTemplate* pxLinked =
        Vesk_Gamescene_AnimTemplate_System::GetTemplate(rxSlot.m_uLinkedTemplateID);
    // The cast below relies on this type check.
    if (!pxLinked || pxLinked->GetType() != Vesk_Gamescene_AnimTemplate::TYPE_FIDGET)
        return;
    rxSlot.m_pxTemplate = static_cast<const Vesk_Gamescene_FidgetAnimTemplate*>(pxLinked);
    rxSlot.m_pxTemplate->CreateSelectionState(rxSlot.m_xSelection);
    const f32 fMin = rxSlot.m_pxTemplate->GetMinRestTime(), fMax = rxSlot.m_pxTemplate->GetMaxRestTime();
    // A rest is drawn before the first fidget too, so slots with a random range do not all begin
    // together with the sequence.
    rxSlot.m_fRestTimer = fMax > fMin ? Kelto_Random::GetFloatInRange(fMin, fMax) : fMin;
    rxSlot.m_fPlayTimer = 0.0f;
}

// A slot alternates between playing and resting. While the play timer runs nothing else in the
// slot moves; once it ends, the rest timer runs down and a new entry is chosen.
void Vesk_GS2_AnimSequenceData_Handler::UpdateFidgetSlot(u32 uSlot, const Kelto_MetaTag_Query& xQuery)
{
    FidgetSlot& rxSlot = m_xFidgetSlots[uSlot];
    const f32 fFrame = s_pfnFrameTime();
    if (!rxSlot.m_pxTemplate)
    {
        // The linked template may be registered, or the query may select another, after the
        // sequence began. Counting down the rest starts with the next update.
        if (Vesk_Gamescene_AnimTemplate_System::GetTemplate(m_pxTemplate->GetLinkedTemplateID(uSlot, xQuery)))
            InitFidgetSlot(uSlot, xQuery);
        return;
    }
    if (rxSlot.m_fPlayTimer > 0.0f)
    {
        rxSlot.m_fPlayTimer -= fFrame;
        // Returning here holds the rest timer still while a fidget plays. The rest was drawn when
        // the fidget was chosen, so a play time of 2.0 and a rest of 1.5 put the next choice about
        // 3.5 later.
        if (rxSlot.m_fPlayTimer > 0.0f)
            return;
        // Must come before the entry is cleared, because the fade takes its blend out time from
        // it.
        FadeOutFidget(uSlot);
        m_xFidgetChanged[uSlot] = 1;
        rxSlot.m_pxEntry = nullptr;
        rxSlot.m_uAnimHash = 0;
        rxSlot.m_uAnimFlags = 0;
    }
    // The link can change with the query. It is compared here, after the play timer, so a fidget
    // under way finishes before its slot changes template.
    if (m_pxTemplate->GetLinkedTemplateID(uSlot, xQuery) != rxSlot.m_uLinkedTemplateID)
    {
        InitFidgetSlot(uSlot, xQuery);
        if (!rxSlot.m_pxTemplate)
            return;
    }
    // The distance is the camera's to the animation times its field of view; no camera looks at the
    // world on this server, so every animated actor counts as near.
    const f32 fDistance = m_pxAnimation ? 0.0f : fNEVER;
    if (fDistance > rxSlot.m_pxTemplate->GetFadeEndDistance())
        return;
    rxSlot.m_fRestTimer -= fFrame;
    // The timer has to drop below zero; at exactly zero it waits for another update.
    if (!(rxSlot.m_fRestTimer < 0.0f))
        return;
    const Entry* pxEntry = rxSlot.m_pxTemplate->ChooseNextEntry(rxSlot.m_xSelection);
    if (pxEntry)
    {
        rxSlot.m_pxEntry = pxEntry;
        rxSlot.m_uAnimHash = pxEntry->ResolveAnimHashID(xQuery, GetOwnerGuid());
        rxSlot.m_uAnimFlags = EntryPlayFlags(*pxEntry, 0x01C00000);
        const Kelto_HierarchyAnim* pxAnim =
            rxSlot.m_uAnimHash ? Kelto_Animation_System::FindHierarchyAnim(rxSlot.m_uAnimHash) : nullptr;
        if (pxAnim)
        {
            m_xFidgetChanged[uSlot] = 1;
            // A looping fidget with a real length still plays for one length, for example 1.2. The
            // looping cases below concern zero-length animations: endless, a set duration, or 0,
            // which lets the rest timer run straight away and the next choice replace it.
            if (pxAnim->GetLength() > 0.0f || !pxEntry->IsLooping())
                rxSlot.m_fPlayTimer = pxAnim->GetLength();
            else if (pxEntry->IsEndless())
                rxSlot.m_fPlayTimer = fNEVER;
            else if (pxEntry->HasFlag(Entry::FLAG_REPEAT_IS_DURATION))
                rxSlot.m_fPlayTimer = pxEntry->GetRepeatDuration();
            else
                rxSlot.m_fPlayTimer = 0.0f;
        }
        else
        {
            // The animation is not loaded: nothing is flagged as changed and the slot just rests
            // again.
            rxSlot.m_uAnimHash = 0;
            rxSlot.m_uAnimFlags = 0;
            rxSlot.m_fPlayTimer = 0.0f;
        }
    }
    const f32 fMin = rxSlot.m_pxTemplate->GetMinRestTime(), fMax = rxSlot.m_pxTemplate->GetMaxRestTime();
    rxSlot.m_fRestTimer = fMax > fMin ? Kelto_Random::GetFloatInRange(fMin, fMax) : fMin;
}

bool Vesk_GS2_AnimSequenceData_Handler::IsGameSceneMoveRunning() const
{
    const Kelto_Movement_System* pxMovement = m_pxOwnerPhyObj ? m_pxOwnerPhyObj->GetMovementSystem() : nullptr;
    const Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
    return pxMove && pxMove->GetHash() == uGAMESCENE_MOVE_HASH;
}

void Vesk_GS2_AnimSequenceData_Handler::ApplyAnimations(const Kelto_MetaTag_Query&)
{
    if (!m_pxAnimation)
        return;
    // Passed on by reference: UpdateAnimations sets it when it hands the sequence to the move,
    // which keeps the group from being faded below in the same update.
    bool bMoveRunning = IsGameSceneMoveRunning();
    UpdateAnimations(bMoveRunning);
    for (u32 u = 0; u < m_xFidgetSlots.GetSize(); ++u)
        PlayFidget(u);
    bool bFidgetLeft = false;
    for (u32 u = 0; u < m_xFidgetControllerHashes.GetSize(); ++u)
        bFidgetLeft = bFidgetLeft || m_xFidgetControllerHashes[u] != 0;
    // A temporary group is let go when no move runs and neither a body nor a fidget hash is left.
    // With fade-outs turned off it stays, since controllers may still be playing in it unrecorded.
    if (!bMoveRunning && !m_uBodyControllerHash && !bFidgetLeft && m_bFadeOutStopped && m_bTemporaryGroup &&
        m_uGroupHash)
    {
        // Nothing plays in the group of its own any more: it fades away.
        if (Kelto_AnimationController_Group* pxGroup = m_pxAnimation->GetControllerGroup(m_uGroupHash))
        {
            // Clearing 0x10000 lets the group blend every frame again, which its fade needs.
            pxGroup->SetFlags((pxGroup->GetFlags() | uCONTROLLER_FLAG_FINISH_OVERRIDDEN) & ~uGROUP_FLAG_NO_BLEND_ALWAYS);
            if (Kelto_AnimationBlend_TweenOut* pxOut = KELTO_NEW Kelto_AnimationBlend_TweenOut(fGROUP_FADE_OUT))
            {
                pxOut->SetForce(true);
                pxGroup->ReplaceTween(pxOut);
            }
        }
        m_uGroupHash = 0;
    }
}

// The owner is both sender and receiver, and handles the message inside this call. It is freed
// before returning, so callers can pass a buffer from their stack. Without an owner, or when no
// message can be allocated, nothing is sent.
void Vesk_GS2_AnimSequenceData_Handler::SendToOwner(u16 usMessageID, const u8* pucData, u32 uSize)
{
    if (!m_pxOwnerPhyObj)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usMessageID, uSize, 0, pucData);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(GetOwnerGuid());
    pxMessage->SetToGuid(GetOwnerGuid());
    m_pxOwnerPhyObj->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void Vesk_GS2_AnimSequenceData_Handler::UpdateAnimations(bool& rbMoveRunning)
{
    // A new sequence is always acted on. A mere change of entry is not while the game-scene move
    // runs, because the move then has the body.
    if (!m_bSequenceStarted && !(m_bEntryChanged && !rbMoveRunning))
        return;
    const bool bHasAnim = m_uBodyAnimHash != 0 && Kelto_Animation_System::FindHierarchyAnim(m_uBodyAnimHash);
    m_bHasBodyAnim = bHasAnim;
    if (rbMoveRunning)
    {
        u8 aucAbort[uMOVE_ABORT_SIZE] = {};
        u32 uAt = 0;
        // The hash fills the first four bytes and the other four stay zero.
        PutWordAt(aucAbort, uAt, uGAMESCENE_MOVE_HASH);
        SendToOwner(KELTO_MSG_MOVE_ABORT, aucAbort, uMOVE_ABORT_SIZE);
    }
    else if (!bHasAnim && m_bFadeOutStopped)
    {
        // The entry is the new one, not the one that was playing; after a switch to a record
        // without a template it is null and the default fade of 0.2 applies.
        FadeOutController(m_uBodyControllerHash, m_pxBodyEntry, false);
        m_uBodyControllerHash = 0;
    }
    if (!bHasAnim)
        return;

    // Sequences with this flag go to the movement system. Without a group or an owner the code
    // falls through and plays the body directly.
    if (m_xCurrentSequence.m_uFlags & Vesk_GS2_AnimSequenceData::FLAG_OPTION)
    {
        KELTO_ASSERT(m_pxOwnerPhyObj, "Vesk_GS2_AnimSequenceData_Handler::UpdateAnimations - owner phy obj not set");
        // The group must exist before the message goes out, since the request carries nothing but
        // its hash.
        Kelto_AnimationController_Group* pxGroup = GetOrCreateGroup(true);
        if (pxGroup && m_pxOwnerPhyObj)
        {
            // The game-scene move's own request: it finds the group in the owner's animation by
            // its hash.
            u8 aucStart[uMOVE_START_SIZE] = {};
            u32 uAt = 0;
            PutWordAt(aucStart, uAt, uGAMESCENE_MOVE_HASH);
            Kelto_Message_MoveStart_AnimTemplate xStart;
            xStart.m_uControllerGroupHash = pxGroup->GetHashID();
            xStart.m_uTemplateID = m_xCurrentSequence.m_uAnimTemplateSequenceID;
            xStart.m_iPriority = 0x2000;
            xStart.m_fElapsed = m_fEntryStartTime;
            xStart.m_xFinalPosition = m_xCurrentSequence.m_xPosition;
            xStart.m_xFinalOrientation = m_xCurrentSequence.m_xOrientQ;
            xStart.m_bRootMotion = (m_xCurrentSequence.m_uFlags & Vesk_GS2_AnimSequenceData::FLAG_OWN_TRANSFORM) != 0;
            xStart.m_bInterpolate =
                (m_xCurrentSequence.m_uFlags & Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED) != 0;
            xStart.Write(aucStart);
            SendToOwner(KELTO_MSG_MOVE_START, aucStart, uMOVE_START_SIZE);
            rbMoveRunning = true;
            return;
        }
    }

    Kelto_AnimationController_Group* pxGroup = GetOrCreateGroup(true);
    f32 fStartWeight = 1.0f;
    Kelto_AnimationBlend* pxBlend = MakeEntryBlend(m_pxBodyEntry, false, fStartWeight);
    // 0xD includes 0x8, so a body controller finishes once another overrides it. That is why the
    // previous body is not faded here: the new tween replaces it.
    m_uBodyControllerHash = CreateAnimation(m_uBodyAnimHash, m_uBodyAnimFlags | 0xD, m_uBodyPriority, pxBlend, pxGroup,
                                            m_fBodyParametricTime);
    Kelto_AnimationController* pxController =
        m_uBodyControllerHash ? m_pxAnimation->GetControllerAnimation(m_uBodyControllerHash) : nullptr;
    Kelto_AnimationBlend* pxTween = pxController ? pxController->GetTween() : nullptr;
    // The controller being blended away from loses bits 22 to 24, which EntryPlayFlags may have
    // given it when it started.
    if (Kelto_AnimationController* pxFrom = pxTween ? pxTween->GetPreviousController() : nullptr)
        pxFrom->SetFlags(pxFrom->GetFlags() & ~uTWEEN_SOURCE_CLEARED_FLAGS);
}

// Swaps the controller's tween for a fade to nothing, or ends it at once when there is no time or
// no tween to fade.
void Vesk_GS2_AnimSequenceData_Handler::FadeOutController(u32 uControllerHash, const Entry* pxEntry, bool bScaleByWeight)
{
    if (!uControllerHash || !m_pxAnimation)
        return;
    Kelto_AnimationController* pxController = m_pxAnimation->GetControllerAnimation(uControllerHash);
    if (!pxController)
        return;
    const f32 fTime = pxEntry ? pxEntry->GetBlendOutTime() : fDEFAULT_FADE_OUT;
    Kelto_AnimationBlend* pxTween = pxController->GetTween();
    if (fTime > 0.0f && pxTween)
    {
        const f32 fWeight = pxTween->GetEffectiveWeight();
        // Scaling keeps the speed of the fade the same for a controller that is only partly in:
        // 0.4 at weight 0.5 takes 0.2.
        Kelto_AnimationBlend_TweenOut* pxOut =
            KELTO_NEW Kelto_AnimationBlend_TweenOut(bScaleByWeight ? fTime * fWeight : fTime);
        if (pxOut)
        {
            // Starts the fade from the weight reached so far, so the pose does not jump.
            pxOut->SetWeight(fWeight);
            pxOut->SetForce(true);
            pxController->ReplaceTween(pxOut);
            pxController->SetFlags((pxController->GetFlags() & ~uFADE_CLEARED_FLAGS) | uCONTROLLER_FLAG_FINISH_OVERRIDDEN);
            return;
        }
    }
    // Also reached when the fade could not be allocated, so the controller ends either way.
    pxController->SetFlags(pxController->GetFlags() | uCONTROLLER_FLAG_DESTROY);
    static_cast<Kelto_AnimationController_Animation*>(pxController)->Finish();
}

void Vesk_GS2_AnimSequenceData_Handler::FadeOutFidget(u32 uSlot)
{
    if (uSlot >= m_xFidgetControllerHashes.GetSize())
        return;
    FadeOutController(m_xFidgetControllerHashes[uSlot], m_xFidgetSlots[uSlot].m_pxEntry, true);
    // Forgetting the hash makes a second fade of the same slot do nothing.
    m_xFidgetControllerHashes[uSlot] = 0;
}

u32 Vesk_GS2_AnimSequenceData_Handler::StopFidgetAnimations()
{
    if (!m_bFadeOutStopped)
        return 0;
    for (u32 u = 0; u < m_xFidgetSlots.GetSize(); ++u)
        FadeOutFidget(u);
    // Counts all slots, including those with nothing playing.
    return m_xFidgetSlots.GetSize();
}

void Vesk_GS2_AnimSequenceData_Handler::PlayFidget(u32 uSlot)
{
    if (!m_bSequenceStarted && !m_xFidgetChanged[uSlot])
        return;
    FidgetSlot& rxSlot = m_xFidgetSlots[uSlot];
    // With fade-outs turned off, an old fidget still gives way when there is a new one to take its
    // place.
    if (m_bFadeOutStopped || rxSlot.m_uAnimHash)
        FadeOutFidget(uSlot);
    if (!rxSlot.m_uAnimHash)
        return;
    Kelto_AnimationController_Group* pxGroup = GetOrCreateGroup(true);
    if (!pxGroup)
    {
        // Without a group nothing plays, so the play time is dropped and the slot goes back to
        // resting.
        rxSlot.m_fPlayTimer = 0.0f;
        return;
    }
    u32 uFlags = rxSlot.m_uAnimFlags | 0x8000D;
    // With no blend out to wait for, the controller is destroyed as soon as it finishes.
    if (!rxSlot.m_pxEntry || rxSlot.m_pxEntry->GetBlendOutTime() == 0.0f)
        uFlags |= uCONTROLLER_FLAG_DESTROY;
    f32 fStartWeight = 1.0f;
    Kelto_AnimationBlend* pxBlend = MakeEntryBlend(rxSlot.m_pxEntry, true, fStartWeight);
    if (pxBlend && rxSlot.m_pxTemplate)
        pxBlend->SetFadeDistances(rxSlot.m_pxTemplate->GetFadeStartDistance(), rxSlot.m_pxTemplate->GetFadeEndDistance());
    // Slots normally get priorities of their own: base 0x1000 and slot 2 give 0x1002. With sharing
    // on, all use the base.
    const u32 uPriority = m_uFidgetPriority + (m_bSharedFidgetPriority ? 0u : uSlot);
    m_xFidgetControllerHashes[uSlot] = CreateAnimation(rxSlot.m_uAnimHash, uFlags, uPriority, pxBlend, pxGroup, 0.0f);
}

Kelto_AnimationController_Group* Vesk_GS2_AnimSequenceData_Handler::GetOrCreateGroup(bool bCreate)
{
    if (!m_pxAnimation)
        return nullptr;
    // In this mode the parent hash names the group to play in, and 0 means the root group. Nothing
    // is created, so an unknown hash gives null.
    if (m_bUseExistingGroup)
    {
        Kelto_AnimationController_Group* pxGroup = m_pxAnimation->GetControllerGroup(m_uGroupParentHash);
        if (!pxGroup && m_uGroupParentHash == 0)
            pxGroup = m_pxAnimation->GetRootControllerGroup();
        return pxGroup;
    }
    if (m_uGroupHash)
    {
        if (Kelto_AnimationController_Group* pxGroup = m_pxAnimation->GetControllerGroup(m_uGroupHash))
            return pxGroup;
        // The group has gone from the animation since it was last used, so the stale hash is
        // dropped and the search goes on.
        m_uGroupHash = 0;
    }
    // The hash is the same for every handler, so a group already on this animation is taken over
    // instead of a second one being made.
    if (Kelto_AnimationController_Group* pxGroup = m_pxAnimation->GetControllerGroup(uGROUP_HASH))
    {
        m_uGroupHash = uGROUP_HASH;
        return pxGroup;
    }
    if (!bCreate)
        return nullptr;
    // A temporary group that does not always blend ends up with 0x50007.
    u32 uFlags = uGROUP_FLAGS;
    if (m_bTemporaryGroup)
        uFlags |= uGROUP_FLAG_TEMPORARY;
    if (!m_bGroupBlendAlways)
        uFlags |= uGROUP_FLAG_NO_BLEND_ALWAYS;
    // The group blends over the same time as the body entry that brings it in, or at once when
    // there is none.
    const f32 x = m_pxBodyEntry ? m_pxBodyEntry->GetBlendTime() : 0.0f;
    Kelto_AnimationBlend_Tween* pxBlend = m_bGroupAnimatedTween
                                              ? (Kelto_AnimationBlend_Tween*)KELTO_NEW Kelto_AnimationBlend_AnimatedTween(x, x, false)
                                              : (Kelto_AnimationBlend_Tween*)KELTO_NEW Kelto_AnimationBlend_SecondaryTween(1.0f, x, x);
    if (pxBlend)
        pxBlend->SetPlayNextOnTweenedIn(true);
    Kelto_AnimationController_Group* pxParent =
        m_uGroupParentHash ? m_pxAnimation->GetControllerGroup(m_uGroupParentHash) : nullptr;
    Kelto_AnimationController_Group* pxGroup =
        m_pxAnimation->CreateControllerGroup(uGROUP_HASH, uFlags, m_uGroupPriority, pxBlend, pxParent);
    if (!pxGroup)
        return nullptr;
    pxGroup->SetName(szGROUP_NAME);
    m_uGroupHash = pxGroup->GetHashID();
    // A group that stays holds a pose of its own under what it plays: the default animation at the
    // lowest priority.
    if (!m_bTemporaryGroup)
        m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
            1, 0xFFFFFFFFu, 0, KELTO_NEW Kelto_AnimationBlend_Tween(0.0f, false), pxGroup, *m_pxAnimation);
    return pxGroup;
}

// Returns the new controller's hash, or 0 on failure. The start time is a fraction of the
// animation's length, not seconds.
u32 Vesk_GS2_AnimSequenceData_Handler::CreateAnimation(u32 uAnimHash, u32 uFlags, u32 uPriority,
                                                       Kelto_AnimationBlend* pxBlend,
                                                       Kelto_AnimationController_Group* pxGroup, f32 fStartTime)
{
    Kelto_AnimationController* pxController = m_pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
        uFlags, uPriority, uAnimHash, pxBlend, pxGroup, *m_pxAnimation);
    if (!pxController)
    {
        KELTO_ASSERTF(false, "Unable to create animation with hash ID 0x%08X", uAnimHash);
        return 0;
    }
    Kelto_AnimationController_Animation* pxAnimController = static_cast<Kelto_AnimationController_Animation*>(pxController);
    const Kelto_HierarchyAnim* pxAnim = pxAnimController->GetHierarchyAnim();
    if (!pxAnim)
    {
        // A controller without animation data would play nothing, so it is removed instead of
        // being left in the group.
        m_pxAnimation->DestroyController(pxController->GetHashID());
        return 0;
    }
    pxController->SetName(pxAnim->GetName().GetString());
    // Wraps times past the end into the range above 0 up to 1: 2.5 becomes 0.5, while exactly 2.0
    // becomes 1.0, the end pose and not the first.
    if (fStartTime > 1.0f)
        fStartTime -= std::ceil(fStartTime - 1.0f);
    if (fStartTime > 0.0f)
        pxAnimController->SetParametricTime(fStartTime, false);
    return pxController->GetHashID();
}
