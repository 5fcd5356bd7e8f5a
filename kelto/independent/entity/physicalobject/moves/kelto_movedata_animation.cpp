/*
 * Plays a move's animation as a controller on the owner's animation, in a plain and a template
 * form. The plain track makes one controller in Start and watches it in Update until it finishes.
 * The template track keeps its own timer, asks the template which entry plays at that time and
 * makes a new controller whenever the entry changes. Both remember the animation and the
 * controller's hash, with 0 for none, and later calls go through that pair. Game-scene services
 * come from one pointer shared by the process, which may be null.
 */
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"

#include <cmath>

#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/pc/core/kelto_platformmaths.h"

namespace
{
// Returns a reference so that SetGameScene can assign through it. The pointer is null until then,
// so its users test it.
Kelto_MoveGameScene*& GameScene()
{
    static Kelto_MoveGameScene* s_pxGameScene = nullptr;
    return s_pxGameScene;
}

const u32 uTEMPLATE_FLAGS_LOOPED = 0x1000D;
const u32 uTEMPLATE_FLAGS = 0xD;
const u32 uTEMPLATE_FLAGS_B400000 = 0xB400000;
const u32 uTEMPLATE_FLAGS_D800000 = 0xD800000;
const u32 uFLAGS_BLENDED_FROM = 0x1C00000;
} // namespace

// Turns a distance counted in animation lengths into a play position from 0 to 1. Whole counts
// above 1 land on the end, not the start: 2.25 gives 0.25, but 2.0 gives ceil(1.0) = 1 and so 1.0.
f32 Kelto_MoveData_WrapEntryOffset(f32 fLengths)
{
    if (!std::isfinite(fLengths) || fLengths < 0.0f)
        return 0.0f;
    if (!(fLengths > 1.0f))
        return fLengths;
    // In f32 the subtraction of 1 is lost for large counts: 33554432 would give 0 there, while f64
    // keeps it at 1.
    const f64 dLengths = fLengths;
    return static_cast<f32>(dLengths - std::ceil(dLengths - 1.0));
}

// ---------------------------------------------------------------------------
// Plain animation track

Kelto_MoveData_Animation::Kelto_MoveData_Animation(u32 uAnimHash, u32 uControllerFlags, s32 iPriority,
                                                   u32 uControllerGroupHash)
    : m_uAnimHash(uAnimHash), m_uControllerFlags(uControllerFlags), m_iPriority(iPriority),
      m_uControllerGroupHash(uControllerGroupHash), m_fTweenInDuration(0.2f), m_fTweenOutDuration(0.0f),
      m_fStartTime(0.0f), m_fEndTime(1.0f), m_fDuration(-1.0f), m_uFlags(FLAG_RUN_UNTIL_FINISHED),
      m_pxAnimation(nullptr), m_uControllerHash(0)
{
}

// Destroys no controller; that is left to Reset.
Kelto_MoveData_Animation::~Kelto_MoveData_Animation() {}

void Kelto_MoveData_Animation::SetGameScene(Kelto_MoveGameScene* pxGameScene)
{
    GameScene() = pxGameScene;
}

Kelto_MoveGameScene* Kelto_MoveData_Animation::GetGameScene()
{
    return GameScene();
}

const char* Kelto_MoveData_Animation::GetParentMoveName() const
{
    return m_pxParentMove ? m_pxParentMove->GetName() : nullptr;
}

u32 Kelto_MoveData_Animation::GetParentMoveHash() const
{
    return m_pxParentMove ? m_pxParentMove->GetHash() : 0;
}

void Kelto_MoveData_Animation::Reset()
{
    Kelto_MoveData::Reset();
    // This must come before the two fields are cleared, since it needs both. With
    // FLAG_KEEP_CONTROLLER the track just forgets its controller, which stays on the animation.
    if (!(m_uFlags & FLAG_KEEP_CONTROLLER) && m_pxAnimation && m_uControllerHash != 0)
        m_pxAnimation->DestroyController(m_uControllerHash);
    m_pxAnimation = nullptr;
    m_uControllerHash = 0;
}

// Needs the parent move for the owner's GUID, and m_uAnimHash must already name the animation
// being started.
void Kelto_MoveData_Animation::StartFaceAnimation()
{
    if (!m_pxParentMove)
    {
        KELTO_ASSERT(false, "\"m_pxParentMove\" has not been set when using animation move-data, something's gone "
                            "wrong here.");
        return;
    }
    if (Kelto_MoveGameScene* pxGameScene = GameScene())
        pxGameScene->StartFaceAnimation(m_pxParentMove->GetMovementSystem()->GetOwnerGuid(), m_uAnimHash);
}

bool Kelto_MoveData_Animation::Start(bool bLoop, Kelto_MoveAnimation* pxAnimation)
{
    if (!pxAnimation)
        return false;
    u32 uGroup = m_uControllerGroupHash;
    if (uGroup != 0 && !pxAnimation->HasControllerGroup(uGroup))
    {
        const char* szName = GetParentMoveName();
        KELTO_ASSERTF(false, "Unable to find parent group with hash 0x%08X for move 0x%08X: \"%s\"", uGroup,
                      GetParentMoveHash(), szName ? szName : "*NO MOVE*");
        // An unknown group falls back to the root group, so the move still gets its animation.
        uGroup = 0;
    }

    Kelto_MoveAnimation_Blend xBlend;
    xBlend.fTweenIn = m_fTweenInDuration;
    xBlend.fTweenOut = m_fTweenOutDuration;
    // The animated tween wins even when the tween-in is 0, and it keeps the default start weight
    // of 0. Otherwise the constructor's 0.2 seconds gives a plain tween from weight 0, and a
    // tween-in of 0 or less starts at full weight.
    if (m_uFlags & FLAG_ANIMATED_TWEEN)
        xBlend.uType = Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN;
    else if (m_fTweenInDuration > 0.0f)
        xBlend.uType = Kelto_MoveAnimation_Blend::TYPE_TWEEN;
    else
    {
        xBlend.uType = Kelto_MoveAnimation_Blend::TYPE_TWEEN_OUT;
        xBlend.fTweenIn = 0.0f;
        xBlend.fStartWeight = 1.0f;
    }

    u32 uFlags = m_uControllerFlags | CONTROLLER_FLAG_PLAYING;
    if (!(m_uFlags & FLAG_NO_FLAGS_1400000))
        uFlags |= CONTROLLER_FLAGS_1400000;
    if (!(m_uFlags & FLAG_NO_FLAGS_1800000))
        uFlags |= CONTROLLER_FLAGS_1800000;
    if (bLoop)
        uFlags |= CONTROLLER_FLAG_LOOPED;
    // A looped or kept controller takes the tween-out flag even with a tween-out of 0. With the
    // constructor's values and no loop, the controller gets CONTROLLER_FLAG_END_ON_FINISH.
    if (m_fTweenOutDuration > 0.0f || bLoop || (m_uFlags & FLAG_KEEP_CONTROLLER))
        uFlags |= CONTROLLER_FLAG_TWEEN_OUT;
    else
        uFlags |= CONTROLLER_FLAG_END_ON_FINISH;

    const u32 uController = pxAnimation->AddController(uFlags, m_iPriority, m_uAnimHash, xBlend, uGroup);
    if (uController == 0 || !pxAnimation->ControllerHasHierarchyAnim(uController))
    {
        m_uControllerHash = 0;
        KELTO_ASSERTF(false, "Failed to create animation for hash-ID %08X.", m_uAnimHash);
        return false;
    }
    // The duration override serves one Start. It goes back to -1, so a restart of the same track
    // does not set a duration unless a new one was given.
    if (m_fDuration > 0.0f)
    {
        pxAnimation->SetControllerDuration(uController, m_fDuration);
        m_fDuration = -1.0f;
    }
    pxAnimation->SetControllerRange(uController, m_fStartTime, m_fEndTime);
    pxAnimation->PlayController(uController);
    StartFaceAnimation();
    // Stored only on success, so after a failed first Start the track has no animation and
    // HasController is false.
    m_pxAnimation = pxAnimation;
    m_uControllerHash = uController;
    SetState(STATE_RUNNING);
    return true;
}

// True means the track goes on, false that it is done. The frame time is unused because progress
// is read from the controller. Without FLAG_RUN_UNTIL_FINISHED the first update already returns
// false, though the controller itself is not stopped.
bool Kelto_MoveData_Animation::Update(f32)
{
    if (!m_pxAnimation)
    {
        KELTO_ASSERT(false, "No animation to use when updating move-data.");
        return false;
    }
    if (!(m_uFlags & FLAG_RUN_UNTIL_FINISHED))
        return false;
    if (m_pxAnimation->HasController(m_uControllerHash))
        return !m_pxAnimation->IsControllerFinished(m_uControllerHash);
    const char* szName = GetParentMoveName();
    KELTO_ASSERTF(false, "Cannot find the required animation for this move (%s).", szName ? szName : "<UNKNOWN MOVE>");
    return false;
}

// Finishes looped controllers only; a one-shot controller is left to play out.
void Kelto_MoveData_Animation::End()
{
    if (HasController() && (m_pxAnimation->GetControllerFlags(m_uControllerHash) & CONTROLLER_FLAG_LOOPED))
        m_pxAnimation->SetControllerFinished(m_uControllerHash);
}

// The animation is asked on each call, because a controller can be gone while the track still
// holds its hash.
bool Kelto_MoveData_Animation::HasController()
{
    return m_pxAnimation && m_uControllerHash != 0 && m_pxAnimation->HasController(m_uControllerHash);
}

u32 Kelto_MoveData_Animation::GetControllerFlags()
{
    return HasController() ? m_pxAnimation->GetControllerFlags(m_uControllerHash) : 0;
}

// Gives 0 before a successful Start and after Reset, since the animation pointer is null then.
f32 Kelto_MoveData_Animation::GetLength()
{
    if (!m_pxAnimation || !m_pxAnimation->HasHierarchyAnim(m_uAnimHash))
        return 0.0f;
    return m_pxAnimation->GetHierarchyAnimLength(m_uAnimHash);
}

bool Kelto_MoveData_Animation::HasHierarchyAnim()
{
    return m_pxAnimation && m_pxAnimation->HasHierarchyAnim(m_uAnimHash);
}

f32 Kelto_MoveData_Animation::GetParametricTime()
{
    return HasController() ? m_pxAnimation->GetControllerParametricTime(m_uControllerHash) : 0.0f;
}

// Start copies the durations into the blend, so a later change to the fields needs this call to
// reach a controller that is already playing.
void Kelto_MoveData_Animation::RefreshTweenDurations()
{
    if (HasController())
        m_pxAnimation->RefreshControllerTween(m_uControllerHash, m_fTweenInDuration, m_fTweenOutDuration);
}

namespace
{
// The checks every root-motion query of the plain track makes, in order.
bool CanQueryRootMotion(Kelto_MoveData_Animation& rxTrack, Kelto_Move* pxParentMove)
{
    if (!rxTrack.HasController())
    {
        KELTO_ASSERTF(false, "Cannot find specified animation controller for this move: 0x%08X - \"%s\".",
                      pxParentMove ? pxParentMove->GetHash() : 0u,
                      pxParentMove ? pxParentMove->GetName() : "*ERROR NO PARENT MOVE*");
        return false;
    }
    if (!rxTrack.HasHierarchyAnim())
    {
        KELTO_ASSERT(false, "Cannot find the required animation for this move.");
        return false;
    }
    // HasController has already failed for a null animation, so GetAnimation() can be dereferenced
    // here.
    if (!rxTrack.GetAnimation()->HasSkin())
    {
        KELTO_ASSERT(false, "This physical-object doesn't appear to have a skin.");
        return false;
    }
    return true;
}
} // namespace

bool Kelto_MoveData_Animation::GetRootTransform(f32 fTime, Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation)
{
    if (!CanQueryRootMotion(*this, m_pxParentMove))
        return false;
    return m_pxAnimation->GetRootTransform(m_uAnimHash, fTime, pxPosition, rxOrientation);
}

bool Kelto_MoveData_Animation::GetRootVelocity(f32 fTime, Kelto_AVector3& rxVelocity)
{
    if (!CanQueryRootMotion(*this, m_pxParentMove))
        return false;
    // fTime is normalised, so the length in seconds goes with it to give a velocity.
    return m_pxAnimation->GetRootVelocity(m_uAnimHash, fTime, GetLength(), rxVelocity);
}

bool Kelto_MoveData_Animation::GetRootAngularVelocity(f32 fTime, Kelto_AVector3& rxAxis, f32& rfRate)
{
    if (!CanQueryRootMotion(*this, m_pxParentMove))
        return false;
    return m_pxAnimation->GetRootAngularVelocity(m_uAnimHash, fTime, GetLength(), rxAxis, rfRate);
}

// ---------------------------------------------------------------------------
// Game-scene template track

Kelto_MoveData_GS2AnimationTemplate::Kelto_MoveData_GS2AnimationTemplate(Kelto_ClientEntity_PhysicalObject* pxOwner,
                                                                         u32 uTemplateID, s32 iPriority,
                                                                         u32 uControllerGroupHash)
    : Kelto_MoveData_Animation(0, 0, iPriority, uControllerGroupHash), m_fTimer(0.0f), m_pxOwner(pxOwner),
      m_pxAnimTemplate(nullptr), m_pxCurrentEntry(nullptr), m_fTemplateDuration(0.0f)
{
    // The base gets 0 for the animation hash and the controller flags, because StartEntry chooses
    // the hash and builds the flags anew for each entry.
    Kelto_MoveGameScene* pxGameScene = GameScene();
    // The ID 0xFFFFFFFF is not looked up and ends in the report below, as does a missing game
    // scene.
    if (pxGameScene && uTemplateID != 0xFFFFFFFFu)
        m_pxAnimTemplate = pxGameScene->FindTemplate(uTemplateID);
    // A track without a template still exists, but its Start fails, its duration stays 0 and its
    // root-motion queries return false. Past this check pxGameScene is known to be set, since the
    // template came from it.
    if (!m_pxAnimTemplate)
    {
        // The ID may come from a peer's start request.
        KELTO_LIMITED_ASSERTF(Kelto_Movement_System::GetRequestReportLimiter(),
                              "Kelto_MoveData_GS2AnimationTemplate - could not find template with ID %u", uTemplateID);
        return;
    }
    // The tags must be filled before the duration is asked, as they decide which variants count.
    // The same copy serves the later template queries; without an owner it stays empty.
    if (m_pxOwner)
        pxGameScene->GetMetaTags(*m_pxOwner, m_xMetaTags);
    m_fTemplateDuration = m_pxAnimTemplate->GetDuration(m_xMetaTags);
}

// The current entry is kept, so GetCurrentBlendOut still answers after a Reset. The move asks for
// it once its base class has aborted or finished.
void Kelto_MoveData_GS2AnimationTemplate::Reset()
{
    Kelto_MoveData_Animation::Reset();
    m_fTimer = 0.0f;
}

void Kelto_MoveData_GS2AnimationTemplate::SetAnimHash(u32)
{
    KELTO_ASSERT(false, "SetAnimHash - not applicable to Kelto_MoveData_GS2AnimationTemplate");
}

// A timer of 1.5 in a 6-second template gives 0.25. The result is not clamped: the timer runs on
// past the end, so 7.5 gives 1.25. A duration of 0 gives 0 instead of a division by zero.
f32 Kelto_MoveData_GS2AnimationTemplate::GetParametricTime()
{
    return m_fTemplateDuration > 0.0f ? m_fTimer / m_fTemplateDuration : 0.0f;
}

// An entry of blend type 0 reports no blend-out, whatever its fBlendOut holds.
f32 Kelto_MoveData_GS2AnimationTemplate::GetCurrentBlendOut() const
{
    if (!m_pxCurrentEntry || m_pxCurrentEntry->uBlendType == 0)
        return 0.0f;
    return m_pxCurrentEntry->fBlendOut;
}

// Begins wherever m_fTimer stands, so a move that sets the timer first joins the sequence midway:
// at 5 seconds, an entry that began at 4 starts 1 second in. A timer past the end finds no entry
// and fails. The loop argument is ignored, as each entry has its own loop setting.
bool Kelto_MoveData_GS2AnimationTemplate::Start(bool, Kelto_MoveAnimation* pxAnimation)
{
    // Set before the checks because StartEntry works through this pointer.
    m_pxAnimation = pxAnimation;
    if (!m_pxAnimTemplate || !pxAnimation)
        return false;
    f32 fOffset = 0.0f;
    m_pxCurrentEntry = m_pxAnimTemplate->GetEntryAt(m_fTimer, m_xMetaTags, fOffset);
    if (!m_pxCurrentEntry || !StartEntry(*m_pxCurrentEntry, fOffset))
        return false;
    SetState(STATE_RUNNING);
    return true;
}

bool Kelto_MoveData_GS2AnimationTemplate::Update(f32 fFrameTime)
{
    if (!m_pxAnimation)
    {
        KELTO_ASSERT(false, "No animation to use when updating move-data.");
        return false;
    }
    m_fTimer += fFrameTime;
    if (m_pxAnimTemplate)
    {
        f32 fOffset = 0.0f;
        const Kelto_MoveAnimTemplate_Entry* pxEntry = m_pxAnimTemplate->GetEntryAt(m_fTimer, m_xMetaTags, fOffset);
        // Past the end the lookup gives null, and the last entry's controller is then left to
        // finish. Entries are compared by address, so the one already playing is not started again
        // every frame.
        if (pxEntry && pxEntry != m_pxCurrentEntry)
        {
            m_pxCurrentEntry = pxEntry;
            if (!StartEntry(*pxEntry, fOffset))
                return false;
        }
    }
    if (!(m_uFlags & FLAG_RUN_UNTIL_FINISHED))
        return false;
    if (m_pxAnimation->HasController(m_uControllerHash))
        return !m_pxAnimation->IsControllerFinished(m_uControllerHash);
    KELTO_ASSERT(false, "Cannot find the required animation for this move.");
    return false;
}

// Starts a new controller for the entry and makes it the track's current one. The previous
// controller is not destroyed here; the new blend takes over from it.
bool Kelto_MoveData_GS2AnimationTemplate::StartEntry(const Kelto_MoveAnimTemplate_Entry& xEntry, f32 fOffset)
{
    Kelto_MoveAnimation_Blend xBlend;
    f32 fBlendTime = xEntry.uBlendType != 0 ? xEntry.fBlendIn : 0.0f;
    switch (xEntry.uBlendType)
    {
    case 2:
        xBlend.uType = Kelto_MoveAnimation_Blend::TYPE_ANIMATED_TWEEN;
        break;
    case 1:
        xBlend.uType = Kelto_MoveAnimation_Blend::TYPE_TWEEN;
        xBlend.uFlags = Kelto_MoveAnimation_Blend::uFLAG_PLAY_NEXT_ON_TWEENED_IN;
        break;
    case 3:
        xBlend.uType = Kelto_MoveAnimation_Blend::TYPE_SECONDARY_TWEEN;
        // The factor is drawn again each time an entry of this type starts.
        xBlend.fWeightFactor = Kelto_Random::GetFloatInRange(xEntry.fFactorMin, xEntry.fFactorMax);
        break;
    default:
        xBlend.uType = Kelto_MoveAnimation_Blend::TYPE_TWEEN;
        xBlend.uFlags = Kelto_MoveAnimation_Blend::uFLAG_PLAY_NEXT_ON_TWEENED_IN;
        // Type 0 already has a blend time of 0, but an unknown type such as 7 took fBlendIn above.
        // Clearing it makes both an immediate switch.
        fBlendTime = 0.0f;
        break;
    }
    xBlend.fTweenIn = fBlendTime;
    // No fade-out is set up in advance; End starts one with the entry's blend-out when the track
    // is stopped.
    xBlend.fTweenOut = 0.0f;
    // Without a tween-in the controller must start at full weight. A blend time of 0.3 starts at 0
    // and rises.
    xBlend.fStartWeight = fBlendTime == 0.0f ? 1.0f : 0.0f;
    xBlend.uInCurve = xEntry.uInCurve;
    xBlend.uOutCurve = xEntry.uOutCurve;

    u32 uFlags = xEntry.bLoops ? uTEMPLATE_FLAGS_LOOPED : uTEMPLATE_FLAGS;
    if (xEntry.bReversed)
        uFlags |= CONTROLLER_FLAG_BACKWARDS;
    if (xEntry.bMirrored)
        uFlags |= CONTROLLER_FLAG_MIRRORED;
    // The two masks share the bits 0x9000000, so these stay set unless both opt-out flags are
    // given. With neither given, the masks add up to 0xFC00000.
    if (!(m_uFlags & FLAG_NO_FLAGS_1400000))
        uFlags |= uTEMPLATE_FLAGS_B400000;
    if (!(m_uFlags & FLAG_NO_FLAGS_1800000))
        uFlags |= uTEMPLATE_FLAGS_D800000;

    // The group comes from the owner's sequence handler, not from m_uControllerGroupHash; 0 puts
    // the controller in the root group.
    Kelto_MoveGameScene* pxGameScene = GameScene();
    const u32 uGroup = (pxGameScene && m_pxOwner) ? pxGameScene->GetSequenceGroup(*m_pxOwner, *m_pxAnimation) : 0;
    const u32 uOwnerGuid = m_pxParentMove ? m_pxParentMove->GetMovementSystem()->GetOwnerGuid() : KELTO_GUID_UNREGISTERED;
    // Must precede both AddController and StartFaceAnimation, which use the chosen hash.
    m_uAnimHash = m_pxAnimTemplate->ChooseAnimation(xEntry, m_xMetaTags, uOwnerGuid);

    const u32 uController = m_pxAnimation->AddController(uFlags, m_iPriority, m_uAnimHash, xBlend, uGroup);
    if (uController == 0)
    {
        m_uControllerHash = 0;
        KELTO_ASSERTF(false, "Failed to create animation for hash-ID %08X.", m_uAnimHash);
        return false;
    }
    if (!m_pxAnimation->ControllerHasHierarchyAnim(uController))
    {
        // The hash is not stored in the track yet, so neither Reset nor End could reach this
        // controller later.
        m_pxAnimation->DestroyController(uController);
        m_uControllerHash = 0;
        return false;
    }
    const f32 fLength = m_pxAnimation->GetHierarchyAnimLength(m_uAnimHash);
    // Puts the controller where the timeline already is. With a 2-second animation, an offset of 5
    // is 2.5 lengths and wraps to 0.5; an offset of 4 gives 1.0, the end. A length of 0 is skipped
    // to avoid the division.
    if (fLength > 0.0f)
        m_pxAnimation->SetControllerParametricTime(uController, Kelto_MoveData_WrapEntryOffset(fOffset / fLength));
    m_uControllerHash = uController;
    StartFaceAnimation();
    // The outgoing controller gives up the bits 0x1C00000, which the entry flags above can set:
    // 0xFC0000D becomes 0xE00000D. Its other flags stay.
    if (const u32 uFrom = m_pxAnimation->GetBlendedFromController(uController))
        m_pxAnimation->SetControllerFlags(uFrom, m_pxAnimation->GetControllerFlags(uFrom) & ~uFLAGS_BLENDED_FROM);
    return true;
}

// Stops the current entry's controller, with a fade when the entry has a blend-out and at once
// otherwise.
void Kelto_MoveData_GS2AnimationTemplate::End()
{
    Kelto_MoveGameScene* pxGameScene = GameScene();
    // A handler that is inactive or inside its own animation update keeps the controller
    // untouched. An owner without a handler goes on to the code below.
    if (pxGameScene && m_pxOwner && pxGameScene->HasSequenceHandler(*m_pxOwner) &&
        !pxGameScene->IsSequenceHandlerFree(*m_pxOwner))
        return;
    if (!HasController())
        return;
    const f32 fTweenOut = GetCurrentBlendOut();
    f32 fWeight = 0.0f;
    // The weight is read before the blend is replaced, so an entry only blended in to 0.4 fades
    // from 0.4 and does not jump to full weight. A controller without a blend takes the immediate
    // path below.
    if (fTweenOut > 0.0f && m_pxAnimation->GetControllerBlendWeight(m_uControllerHash, fWeight))
    {
        m_pxAnimation->StartControllerTweenOut(m_uControllerHash, fTweenOut, fWeight);
        // Clears the bits 0x10000, 0x8 and 0x2, so of the looped entry flags 0x1000D only 0x5 is
        // left before the tween-out flag is added. The controller is not marked finished here, as
        // it still has to fade.
        m_pxAnimation->SetControllerFlags(m_uControllerHash,
                                          (m_pxAnimation->GetControllerFlags(m_uControllerHash) & ~0x1000Au) |
                                              CONTROLLER_FLAG_TWEEN_OUT);
        return;
    }
    // The loop flag goes and the end-on-finish flag comes before the controller is marked
    // finished, so that it finishes with the new flags in place.
    m_pxAnimation->SetControllerFlags(m_uControllerHash,
                                      (m_pxAnimation->GetControllerFlags(m_uControllerHash) & ~CONTROLLER_FLAG_LOOPED) |
                                          CONTROLLER_FLAG_END_ON_FINISH);
    m_pxAnimation->SetControllerFinished(m_uControllerHash);
}

bool Kelto_MoveData_GS2AnimationTemplate::GetRootTransform(f32 fTime, Kelto_AVector3* pxPosition,
                                                           Kelto_Quat& rxOrientation)
{
    if (!m_pxAnimTemplate)
        return false;
    // The template counts in seconds while fTime is normalised: 0.25 of a 6-second template asks
    // for 1.5. No controller is needed, so this also answers before Start.
    return m_pxAnimTemplate->GetRootTransform(fTime * m_fTemplateDuration, m_xMetaTags, pxPosition, rxOrientation);
}

bool Kelto_MoveData_GS2AnimationTemplate::GetRootVelocity(f32 fTime, Kelto_AVector3& rxVelocity)
{
    if (!m_pxAnimTemplate)
        return false;
    // Same conversion to seconds, but no length is passed, unlike in the plain track, because the
    // template knows its own timeline.
    return m_pxAnimTemplate->GetRootVelocity(fTime * m_fTemplateDuration, m_xMetaTags, rxVelocity);
}

bool Kelto_MoveData_GS2AnimationTemplate::GetRootAngularVelocity(f32 fTime, Kelto_AVector3& rxAxis, f32& rfRate)
{
    if (!m_pxAnimTemplate)
        return false;
    return m_pxAnimTemplate->GetRootAngularVelocity(fTime * m_fTemplateDuration, m_xMetaTags, rxAxis, rfRate);
}
